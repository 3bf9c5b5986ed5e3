#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include "TestUtil.h"
#include "foundation/uBigIni.h"
#include "uSingleInstance.h"

namespace {
QProcessEnvironment envFor(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.insert("XDG_RUNTIME_DIR", home + "/run");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

template <typename F>
bool waitFor(F done, int ms = 15000)
{
    QDeadlineTimer t(ms);
    while (!t.hasExpired()) {
        if (done())
            return true;
        QThread::msleep(50);
    }
    return done();
}
}

TEST(SingleInstance, ArgumentsBecomeAbsolute)
{
    const QStringList out = TSingleInstance::AbsoluteArguments(
        {"pics/a.jpg", "sub/", "/abs/b.png", "about://welcome", "http://x/y", "../up.jpg"}, "/home/u/work");
    EXPECT_EQ(out, (QStringList{"/home/u/work/pics/a.jpg", "/home/u/work/sub/", "/abs/b.png", "about://welcome",
                                "http://x/y", "/home/u/up.jpg"}));
}

TEST(SingleInstance, StaleSocketIsRecovered)
{
    const QString dir = TestUtil::freshDir("chan");
    TestUtil::writeFile(dir + "/Chan.sock", "left over by a crash");
    TSingleInstance si("Chan", dir);
    ASSERT_EQ(si.Claim({}), TSingleInstance::Role::Primary);
    QLocalSocket probe;
    probe.connectToServer(si.SocketPath());
    EXPECT_TRUE(probe.waitForConnected(2000));
}

TEST(SingleInstance, SecondStartHandsOverAbsolutePathsAndExits)
{
    const QString binary = QStringLiteral(VISTREL_BINARY_DIR) + "/bin/Vistrel";
    if (!QFileInfo(binary).isExecutable())
        GTEST_SKIP() << "Vistrel binary not built";
    const QString home = TestUtil::freshDir("home");
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString cfg = TestUtil::writeFile(home + "/.local/share/Tamrindo/Tamrindo.cfg", "[Properties]\r\nGUID={T}\r\n");
    QDir().mkpath(home + "/work/holiday");

    QProcess first;
    first.setProcessEnvironment(envFor(home));
    first.setWorkingDirectory(home);
    first.start(binary, {home + "/work"});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(home + "/run/Vistrel-09102023.sock"); }));

    QProcess second;
    second.setProcessEnvironment(envFor(home));
    second.setWorkingDirectory(home + "/work");
    second.start(binary, {"holiday"});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    const QString expected = home + "/work/holiday";
    EXPECT_TRUE(waitFor([&] {
        TBigIniFile ini(cfg);
        return ini.ReadString("MRU", "1", "") == expected;
    })) << TestUtil::readFile(cfg).toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    // A page that lets events run while it opens (the settings page) arrives the same way.
    QProcess third;
    third.setProcessEnvironment(envFor(home));
    third.start(binary, {"about://settings"});
    ASSERT_TRUE(third.waitForFinished(15000));
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_TRUE(waitFor([&] {
        TBigIniFile ini(cfg);
        return ini.ReadString("MRU", "1", "") == "about://settings";
    })) << TestUtil::readFile(cfg).toStdString();
    QThread::msleep(500);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}
