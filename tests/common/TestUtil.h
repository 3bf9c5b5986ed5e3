#pragma once
// Small helpers shared by the test programs.
#include <QByteArray>
#include <QString>

namespace TestUtil {
void setTestHome(const QString& path);
// The throw-away home folder of this test run.
QString testHome();
// A fresh, empty folder inside the test home; each call gives a new one.
QString freshDir(const QString& hint = QStringLiteral("t"));
// Writes bytes to a file (creating folders); returns the path.
QString writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
// Folder of the shared reference fixtures, or empty when they are not present.
QString fixturesDir();
}
