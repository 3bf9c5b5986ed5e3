// Test entry point: every test program runs headless and against a throw-away home,
// so no test ever reads or writes the real user's data.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

#include "TestUtil.h"
#include "foundation/uSettings.h"

int main(int argc, char** argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vistrel-test-XXXXXX"));
    if (!home.isValid())
        return 2;
    const QByteArray root = home.path().toLocal8Bit();
    QDir(home.path()).mkpath(QStringLiteral(".local/share"));
    QDir(home.path()).mkpath(QStringLiteral(".config"));
    QDir(home.path()).mkpath(QStringLiteral(".cache"));
    setenv("HOME", root.constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/.local/share").constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/.config").constData(), 1);
    setenv("XDG_CACHE_HOME", (root + "/.cache").constData(), 1);
    setenv("XDG_RUNTIME_DIR", root.constData(), 1);
    if (!std::getenv("VISTREL_TEST_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("XDG_CURRENT_DESKTOP", "", 1);

    TestUtil::setTestHome(home.path());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VistrelTests"));
    // Tests read the settings file right after the code under test changed it: save at once.
    TSettingsService settings(QString(), -1);
    InstallMainSettings(&settings);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
