// The Murl program itself: one instance per user, and running on without a notification area.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "TestUtil.h"
#include "foundation/uBigIni.h"
#include "foundation/uListFiles.h"

namespace {

QString murlProgram()
{
    return QStringLiteral(VISTREL_BINARY_DIR) + QStringLiteral("/bin/Murl");
}

// A session of its own: home, data and runtime folders, no desktop, no tray.
QProcessEnvironment session(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QString());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PATH"), QStringLiteral("/nonexistent"));  // no desktop tools: record only
    QDir().mkpath(home + QStringLiteral("/run"));
    QFile::setPermissions(home + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return env;
}

QString recordedWallpaper(const QString& home)
{
    TBigIniFile ini(home + QStringLiteral("/.local/share/Tamrindo/Desktop.cfg"));
    return ini.ReadString(QStringLiteral("Desktop"), QStringLiteral("Wallpaper"), QString());
}

// A private X server without a window manager or notification area; empty when Xvfb is not
// installed (the test then runs Murl on the offscreen platform).
QString startXServer(QProcess& xvfb)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty())
        return QString();
    xvfb.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("800x600x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!xvfb.waitForStarted(5000))
        return QString();
    QByteArray out;
    while (!out.contains('\n') && xvfb.waitForReadyRead(10000))
        out += xvfb.readAllStandardOutput();
    const QByteArray number = out.trimmed();
    return number.isEmpty() ? QString() : QStringLiteral(":") + QString::fromLatin1(number);
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (done())
            return true;
        QThread::msleep(50);
    }
    return done();
}

}  // namespace

TEST(MurlProgram, SecondStartForwardsItsArgumentAndEndsWhileTheFirstRunsWithoutTray)
{
    if (!QFileInfo(murlProgram()).isExecutable())
        GTEST_SKIP() << "Murl is not built";
    const QString home = TestUtil::freshDir(QStringLiteral("murlhome"));
    const QString data = home + QStringLiteral("/.local/share/Tamrindo");
    QDir().mkpath(data);
    // Keep the wallpaper at the end so the record can be read afterwards as well.
    TestUtil::writeFile(data + QStringLiteral("/Tamrindo.cfg"), "[Murafin]\r\nClearOnExit=0\r\n\r\n");
    const QString pic = home + QStringLiteral("/a.jpg");
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(pic));
    const QString list = home + QStringLiteral("/walls.ivList");
    ASSERT_TRUE(SaveListFile(list, {pic}).Ok());

    QProcess xvfb;
    QProcessEnvironment firstSession = session(home);
    const QString display = startXServer(xvfb);
    if (!display.isEmpty()) {
        firstSession.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        firstSession.insert(QStringLiteral("DISPLAY"), display);
    }
    QProcess first;
    first.setProcessEnvironment(firstSession);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(murlProgram(), {});
    ASSERT_TRUE(first.waitForStarted());
    // The first one has nothing to show yet and keeps running without a notification area.
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(home + QStringLiteral("/run/Murl-98863.sock")); }, 10000));
    EXPECT_FALSE(first.waitForFinished(500));
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(recordedWallpaper(home).isEmpty());

    QProcess second;
    second.setProcessEnvironment(session(home));
    second.setWorkingDirectory(home);
    second.start(murlProgram(), {QStringLiteral("walls.ivList")});  // relative to the second start's folder
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);

    EXPECT_TRUE(waitFor([&] { return recordedWallpaper(home) == pic; }, 10000)) << qPrintable(recordedWallpaper(home));
    TBigIniFile cfg(data + QStringLiteral("/Tamrindo.cfg"));
    EXPECT_EQ(cfg.ReadString(QStringLiteral("Murafin"), QStringLiteral("Filename"), QString()), list);
    EXPECT_EQ(first.state(), QProcess::Running);

    // Ended by the session, it saves its settings as on Exit.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(5000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    TBigIniFile saved(data + QStringLiteral("/Tamrindo.cfg"));
    EXPECT_EQ(saved.ReadString(QStringLiteral("Murafin"), QStringLiteral("LastOnExit"), QString()), pic);
    const QByteArray out = first.readAll();
    EXPECT_EQ(out.count("no notification area"), 1) << out.constData();
    if (xvfb.state() == QProcess::Running) {
        xvfb.terminate();
        xvfb.waitForFinished(5000);
    }
}
