// The job-file commands both batch windows share, driven through the real windows: Save As,
// Save, bookmarks, New, Open and Recent; and a save on a nearly full disk.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QTreeWidget>

#include <memory>

#include "TestServices.h"
#include "TestUtil.h"
#include "batch/uBatchConvertJob.h"
#include "batch/uBatchResizeJob.h"
#include "batch/uDLGBatchConvert.h"
#include "batch/uDLGBatchResize.h"
#include "foundation/uBigIni.h"

namespace {

// One batch window seen through what the job-file commands touch.
struct JobWindow {
    // Owns the window. The callables and pointers below refer to it and are valid only as long as
    // it lives.
    std::unique_ptr<QDialog> dialog;
    std::function<QString()> fileName;
    std::function<bool()> modified;
    std::function<void()> touch;  // marks the job modified
    std::function<void(const QString&)> addFile;
    std::function<QStringList()> rows;
    std::function<bool(const QString&)> save;  // SaveToFile
    QAction *newJob, *open, *save_, *saveAs, *bookmark;
    QMenu *recent, *bookmarks;
};

// Holds what differs between the two windows, so that one test body can run for both.
struct JobKind {
    const char* name;
    QString extension;
    // Compared letter for letter with the titles the pickers were opened with, so they have to
    // match the windows' own spelling.
    QString saveAsTitle, newTitle, openTitle;
    bool newStaysModified;  // a new job shows as modified until saved again
    std::function<JobWindow(IVistrelServices&)> make;
    // Reads the job back from disk with its loader, which checks the saved file independently of
    // what the window shows.
    std::function<QStringList(const QString&)> filesInJob;
};

// The values follow the field order of JobWindow. The lambdas capture the raw pointer, which stays
// valid when the JobWindow is moved because the dialog itself stays where it is.
JobWindow convertWindow(IVistrelServices& s)
{
    auto* w = new TfrmDLGBatchConvert(s);
    return {std::unique_ptr<QDialog>(w), [w] { return w->FileName; }, [w] { return w->Modified; }, [w] { w->Modified = true; },
            [w](const QString& f) { w->AddFile(f); }, [w] { return w->FileList(); },
            [w](const QString& f) { return w->SaveToFile(f); }, w->actFileNew, w->actFileOpen, w->actFileSave,
            w->actFileSaveAs, w->actBookmarksAdd, w->mnuRecent, w->mnuBookmarks};
}

// Mirrors convertWindow; the bookmark action has a slightly different name in this class, which is
// why the two are not one template.
JobWindow resizeWindow(IVistrelServices& s)
{
    auto* w = new TfrmDLGBatchResize(s);
    return {std::unique_ptr<QDialog>(w), [w] { return w->FileName; }, [w] { return w->Modified; }, [w] { w->Modified = true; },
            [w](const QString& f) { w->AddFile(f); }, [w] { return w->FileList(); },
            [w](const QString& f) { return w->SaveToFile(f); }, w->actFileNew, w->actFileOpen, w->actFileSave,
            w->actFileSaveAs, w->actBookMarkAdd, w->mnuRecent, w->mnuBookmarks};
}

// A further job window joins both tests by a new entry here, with its own make function and
// loader.
const JobKind kKinds[] = {
    {"convert", QStringLiteral(".vtbcj"), QStringLiteral("Save Batch Convert Job As..."),
     QStringLiteral("Create New Batch Convert Job..."), QStringLiteral("Open Batch Convert Job..."), true, convertWindow,
     [](const QString& path) {
         QStringList files;
         TBatchConvertOptions o;
         LoadBatchConvertJob(path, files, o);
         return files;
     }},
    {"resize", QStringLiteral(".vtbrj"), QStringLiteral("Save Batch Resize Job..."),
     QStringLiteral("Create New Batch Resize Job..."), QStringLiteral("OPen Batch Resize Job..."), false, resizeWindow,
     [](const QString& path) {
         TBatchResizeJob job;
         LoadBatchResizeJob(path, job);
         return job.Files;
     }},
};

// The windows enable some commands on their timer; a command runs only while enabled.
void triggerWhenEnabled(QAction* action)
{
    // The window's timer fires only while events are processed, so a plain sleep would never see
    // the action enabled. After five seconds the wait gives up.
    QDeadlineTimer deadline(5000);
    while (!action->isEnabled() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A failed assertion leaves only this helper, not the test that called it; the command is then
    // not triggered and the checks after the call fail in turn.
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
}

// Matches on the path kept in the action's data, not on the visible text, which need not be the
// full path. Gives nullptr when no entry has it.
QAction* itemFor(QMenu* menu, const QString& path)
{
    for (QAction* a : menu->actions())
        if (a->data().toString() == path)
            return a;
    return nullptr;
}

}  // namespace

TEST(JobFileCommands, SaveBookmarkNewOpenAndRecentInBothWindows)
{
    for (const JobKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        // Declared before the window so that it is destroyed after it, since the window is built
        // on a reference to it.
        TTestServices services;
        const QString dir = TestUtil::freshDir();
        JobWindow w = kind.make(services);
        const QString a = dir + QStringLiteral("/a.png"), b = dir + QStringLiteral("/b.png");

        // Save of an untitled job asks for a name; a name typed without extension gets the job's.
        w.addFile(a);
        // Marked by hand, so the test does not depend on whether adding a file does it.
        w.touch();
        services.SaveFileAnswer = [&](const QString&, const QString&, const QString&) { return dir + QStringLiteral("/first"); };
        triggerWhenEnabled(w.save_);
        // The picker answered "first", so the convert window has to write first.vtbcj and the
        // resize window first.vtbrj.
        const QString first = dir + QStringLiteral("/first") + kind.extension;
        EXPECT_EQ(services.Pickers, QStringList{QStringLiteral("save: ") + kind.saveAsTitle});
        EXPECT_EQ(w.fileName(), first);
        EXPECT_EQ(w.dialog->property("jobFile").toString(), first);
        EXPECT_FALSE(w.modified());
        EXPECT_EQ(kind.filesInJob(first), QStringList{a});
        EXPECT_NE(itemFor(w.recent, first), nullptr);

        // Save of a named job writes it again without asking.
        services.Pickers.clear();
        w.addFile(b);
        w.touch();
        triggerWhenEnabled(w.save_);
        // The earlier answer is still set, so a needless question would be answered without a
        // stir; only the emptied list of pickers shows that none was opened.
        EXPECT_TRUE(services.Pickers.isEmpty());
        EXPECT_EQ(kind.filesInJob(first), QStringList({a, b}));

        // A bookmark of the job file shows in the Bookmarks menu after the separator.
        const int rebuilds = services.MenuRebuilds;
        w.bookmark->trigger();
        EXPECT_NE(itemFor(w.bookmarks, first), nullptr);
        // Index 0 is a fixed command and index 1 the separator, so bookmarks start at index 2.
        EXPECT_TRUE(w.bookmarks->actions().at(1)->isSeparator());
        // Only a rise is required, as the number of rebuilds for one bookmark does not matter
        // here.
        EXPECT_GT(services.MenuRebuilds, rebuilds);

        // New clears the window and saves the empty job under the name chosen.
        services.Pickers.clear();
        // This answer already carries the extension, which must not be added a second time.
        services.SaveFileAnswer = [&](const QString&, const QString&, const QString&) { return dir + QStringLiteral("/fresh") + kind.extension; };
        w.newJob->trigger();
        const QString fresh = dir + QStringLiteral("/fresh") + kind.extension;
        EXPECT_EQ(services.Pickers, QStringList{QStringLiteral("save: ") + kind.newTitle});
        EXPECT_EQ(w.fileName(), fresh);
        EXPECT_TRUE(w.rows().isEmpty());
        EXPECT_TRUE(QFileInfo::exists(fresh));
        EXPECT_TRUE(kind.filesInJob(fresh).isEmpty());
        // The one point where the two windows differ: the convert window stays modified after New,
        // the resize window does not.
        EXPECT_EQ(w.modified(), kind.newStaysModified);
        // Clearing the window must not reach the job that was open before; its file still lists
        // both pictures.
        EXPECT_EQ(kind.filesInJob(first), QStringList({a, b}));

        // Open loads the chosen job; the Recent menu loads one too.
        services.Pickers.clear();
        services.OpenFileAnswer = [&](const QString&, const QString&, const QString&) { return first; };
        w.open->trigger();
        EXPECT_EQ(services.Pickers, QStringList{QStringLiteral("open: ") + kind.openTitle});
        EXPECT_EQ(w.fileName(), first);
        EXPECT_EQ(w.rows(), QStringList({a, b}));
        EXPECT_FALSE(w.modified());
        // The new job entered the Recent menu when it was saved under New. The check for nullptr
        // has to stop the test, because the entry is triggered next.
        QAction* recentFresh = itemFor(w.recent, fresh);
        ASSERT_NE(recentFresh, nullptr);
        recentFresh->trigger();
        EXPECT_EQ(w.fileName(), fresh);
        EXPECT_TRUE(w.rows().isEmpty());

        // Cancelled pickers change nothing.
        services.SaveFileAnswer = nullptr;
        // With no answer set, a picker returns as if it had been cancelled.
        services.OpenFileAnswer = nullptr;
        w.saveAs->trigger();
        w.open->trigger();
        EXPECT_EQ(w.fileName(), fresh);
    }
}

TEST(JobFileCommands, ASaveOnAFullDiskKeepsTheOldJobFileAndSaysSo)
{
    for (const JobKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        TestUtil::SmallDisk disk(256 * 1024);
        // The skip leaves the whole test, so the second window is not tried either.
        if (!disk.ok())
            GTEST_SKIP() << "a tmpfs cannot be mounted here";
        TTestServices services;
        JobWindow w = kind.make(services);
        const QString job = disk.path() + QStringLiteral("/job") + kind.extension;
        // The picture does not exist; a job file only lists paths, so nothing needs to be there.
        w.addFile(QStringLiteral("/pictures/old.png"));
        ASSERT_TRUE(w.save(job));
        // Taken while there is still room, as the state the failed save has to preserve byte for
        // byte.
        const QByteArray before = TestUtil::readFile(job);

        // Each path has at least 136 characters, so 400 of them come to over 54,000, far beyond
        // the 8 KiB left free below.
        const QString longName = QString(120, QLatin1Char('n'));
        for (int i = 0; i < 400; ++i)
            w.addFile(QStringLiteral("/pictures/%1-%2.png").arg(longName).arg(i));
        disk.leaveFree(8 * 1024);
        EXPECT_FALSE(w.save(job));
        EXPECT_EQ(TestUtil::readFile(job), before);
        // Has to stop the test on a mismatch, because the next line takes the first warning and an
        // empty list has none.
        ASSERT_EQ(services.Warnings.size(), 1);
        // The text after the dash is the system's reason and is left open.
        EXPECT_TRUE(services.Warnings.first().startsWith(QStringLiteral("Could not save [") + job + QStringLiteral("] - ")));
        EXPECT_EQ(kind.filesInJob(job), QStringList{QStringLiteral("/pictures/old.png")});
    }
}
