#include "TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace {
QString g_home;
std::atomic<int> g_counter{0};
}

namespace TestUtil {
void setTestHome(const QString& path) { g_home = path; }
QString testHome() { return g_home; }

QString freshDir(const QString& hint)
{
    const QString dir = g_home + QStringLiteral("/work/") + hint + QString::number(++g_counter);
    QDir().mkpath(dir);
    return dir;
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString fixturesDir()
{
    // VISTREL_FIXTURES names the shared reference files of a checkout that does not sit next
    // to them (a clone elsewhere); the build's default is the folder beside the source tree.
    const QString env = qEnvironmentVariable("VISTREL_FIXTURES");
    if (!env.isEmpty() && QFileInfo(env).isDir())
        return QDir(env).canonicalPath();
#ifdef VISTREL_FIXTURES_DIR
    const QString d = QStringLiteral(VISTREL_FIXTURES_DIR);
    if (QFileInfo(d).isDir())
        return QDir(d).canonicalPath();
#endif
    return {};
}
}
