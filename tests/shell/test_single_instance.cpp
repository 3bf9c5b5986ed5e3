/*
 * Checks how a second start of the program passes its arguments to the copy already running. The
 * in-process tests claim a socket in a fresh directory and talk to it with Qt's local socket
 * classes, then turn the roles round and send to a QLocalServer. The last test starts the real
 * binary several times and sees the handover from outside, through the socket file, the exit codes
 * and the MRU entry in the configuration file. Those processes find each other through the home
 * directory they share, so they all need an environment built from the same one.
 */
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTest>
#include <future>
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

// Blocks this thread between polls and runs no events, so it suits conditions that another process
// brings about. The last call after the deadline catches a condition that came true during the
// final sleep.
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
    // Plain paths are joined to the working directory and tidied, so "../up.jpg" climbs out of
    // /home/u/work to /home/u/up.jpg. The slash after "sub" is kept, and anything with a scheme
    // passes unchanged.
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

// Copies of the programs built before the channel was written with plain socket calls speak
// through Qt's local sockets, and Murl and Vistrel of different builds may meet: the bytes on
// the wire stay the same, in both directions, and what is not a message of ours is refused
// without closing the channel.
TEST(SingleInstance, SpeaksTheWireOfQtLocalSocketsBothWays)
{
    // Length, then "VIST", the list's count, the string's byte length and its UTF-16 text.
    const QByteArray ab = QByteArray::fromHex("00000010" "56495354" "00000001" "00000004" "00610062");
    // The length counts what follows it: 4 bytes each for magic, count, string length and text
    // make 16, hex 10, and the whole message is 20 bytes.
    ASSERT_EQ(TSingleInstance::Pack({"ab"}), ab);

    const QString dir = TestUtil::freshDir("chanwire");
    TSingleInstance si("Chan", dir);
    ASSERT_EQ(si.Claim({}), TSingleInstance::Role::Primary);
    EXPECT_EQ(QFileInfo(si.SocketPath()).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup),
              QFile::Permissions());
    QList<QStringList> received;
    QObject::connect(&si, &TSingleInstance::otherInstance, [&](const QStringList& a) { received << a; });
    auto sendWithQt = [&](const QByteArray& bytes) {
        QLocalSocket s;
        s.connectToServer(si.SocketPath());
        EXPECT_TRUE(s.waitForConnected(2000));
        s.write(bytes);
        s.flush();
        // Waiting here keeps this thread's event loop turning, so that si, created in the same
        // thread, can get its events. A refused message yields no bytes, hence the empty result
        // expected below.
        QTest::qWaitFor([&] { return s.bytesAvailable() >= 2 || s.state() == QLocalSocket::UnconnectedState; }, 3000);
        return s.readAll();
    };
    QByteArray wrongMagic = ab;
    wrongMagic[4] = 'X';
    EXPECT_EQ(sendWithQt(wrongMagic), "");
    // Announces 2147483647 bytes but brings only four.
    EXPECT_EQ(sendWithQt(QByteArray::fromHex("7fffffff") + "junk"), "");
    EXPECT_TRUE(received.isEmpty());
    const QStringList args{"/home/u/caf\u00e9 dir/a.jpg", "about://settings", ""};
    EXPECT_EQ(sendWithQt(TSingleInstance::Pack(args)), "OK");
    EXPECT_EQ(received, QList<QStringList>{args});

    // And a new copy handing over to a running older one (a Qt local server).
    const QString oldPath = dir + "/Old.sock";
    QLocalServer old;
    ASSERT_TRUE(old.listen(oldPath));
    QByteArray got;
    QObject::connect(&old, &QLocalServer::newConnection, [&] {
        QLocalSocket* c = old.nextPendingConnection();
        // One message may arrive in several pieces, so the bytes are gathered and the answer waits
        // until all 20 are there.
        QObject::connect(c, &QLocalSocket::readyRead, c, [&, c] {
            got += c->readAll();
            if (got.size() >= ab.size())
                c->write("OK");
        });
    });
    // The sender runs in its own thread because the old server accepts and answers from this
    // thread's event loop; a blocking call made here would starve it.
    auto sent = std::async(std::launch::async, [&] { return TSingleInstance::SendTo(oldPath, {"ab"}, 2000); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 12000));
    EXPECT_TRUE(sent.get());
    EXPECT_EQ(got, ab);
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
    // The second copy may start only once the first holds the channel, otherwise both could
    // compete for the primary role.
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(home + "/run/Vistrel-09102023.sock"); }));

    QProcess second;
    second.setProcessEnvironment(envFor(home));
    // The first copy runs in the home directory, where "holiday" would mean another path. The
    // expected entry therefore appears only if the name is resolved against the second copy's
    // directory.
    second.setWorkingDirectory(home + "/work");
    second.start(binary, {"holiday"});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    const QString expected = home + "/work/holiday";
    // The configuration is opened anew on each poll, so that a write the first copy makes after
    // the second has exited is still seen.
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
