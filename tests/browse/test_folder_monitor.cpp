#include <gtest/gtest.h>

#include <QSignalSpy>

#include <sys/stat.h>

#include "RawNames.h"
#include "TestUtil.h"
#include "browse/uFolderMonitor.h"
#include "foundation/uNativePath.h"

// A folder is watched by its exact name, whatever its bytes: a file made in it, a file renamed
// and a file removed each raise one debounced notice, without falling back to polling.
TEST(FolderMonitor, WatchesFoldersWhoseNamesAreNotUtf8)
{
    const QByteArray root = NativePath(TestUtil::freshDir("monitor"));
    for (const QByteArray name : {QByteArray("plain"), QByteArray("caf\xE9"), QByteArray("line\nbreak \xFF")}) {
        SCOPED_TRACE(name.toPercentEncoding().toStdString());
        const QByteArray dir = root + "/" + name;
        ASSERT_EQ(::mkdir(dir.constData(), 0755), 0);
        TFolderMonitor monitor;
        monitor.SetDebounce(10);
        monitor.SetPollInterval(600000);  // a notice that comes can only come from the watch
        QSignalSpy spy(&monitor, &TFolderMonitor::changed);
        monitor.Watch(PathFromNative(dir));
        EXPECT_FALSE(monitor.Polling());
        RawNames::rawWrite(dir + "/new\xE9.png", "x");
        EXPECT_TRUE(spy.wait(20000)) << "made";
        spy.clear();
        ASSERT_EQ(::rename((dir + "/new\xE9.png").constData(), (dir + "/moved.png").constData()), 0);
        EXPECT_TRUE(spy.wait(20000)) << "renamed";
        spy.clear();
        ASSERT_EQ(::unlink((dir + "/moved.png").constData()), 0);
        EXPECT_TRUE(spy.wait(20000)) << "removed";
        monitor.Stop();
        EXPECT_FALSE(monitor.Polling());
    }
    RawNames::rawRemoveTree(root);
}
