// A layer rule of the sources: file and folder pickers are opened only by the host's default
// implementation, so every piece asks through the services it was handed and tests answer
// every picker through the same interface.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

TEST(PickerLayer, OnlyTheHostOpensFileDialogs)
{
    const QString root = QStringLiteral(VISTREL_SOURCE_DIR);
    const QStringList folders = {"foundation", "shell",  "browse", "lists",   "batch", "generators",
                                 "collections", "comics", "changer", "apps"};
    const QStringList allowed = {"foundation/uHost.cpp"};
    // A static picker call, a dialog made on the stack or with new.
    const QRegularExpression use(QStringLiteral(R"(QFileDialog\s*::\s*get|QFileDialog\s+\w+\s*[({]|new\s+QFileDialog\b)"));
    QStringList found;
    int scanned = 0;
    for (const QString& folder : folders) {
        QDirIterator it(root + QLatin1Char('/') + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = QDir(root).relativeFilePath(path);
            ++scanned;
            if (allowed.contains(rel))
                continue;
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i)
                if (use.match(lines[i]).hasMatch())
                    found << rel + QLatin1Char(':') + QString::number(i + 1) + QStringLiteral(": ") + lines[i].trimmed();
        }
    }
    ASSERT_GT(scanned, 100) << "sources not found under " << qPrintable(root);
    EXPECT_TRUE(found.isEmpty()) << "pickers outside the host:\n" << qPrintable(found.join(QLatin1Char('\n')));
}
