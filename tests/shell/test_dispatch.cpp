/*
 * Checks the decision that turns a typed path into an action, a page kind and a record flag.
 * Questions about files and folders go to a probe backed by two fixed sets, so the expected
 * results do not depend on the disk. The decide helper fills in the usual input and passes it on
 * with that probe, while tests of special options build their own DispatchInput. One table covers
 * the action for each sort of path, and the smaller tests cover targets, job tags and options.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "uDispatch.h"
#include "uPageKinds.h"

namespace {
// A made-up file system: these files and folders exist, nothing else.
const QSet<QString> kFiles = {
    "/p/a.JPG", "/p/b.tif", "/p/c.tiff", "/p/job.vtbrj", "/p/job.vtbcj", "/p/job.vtorf", "/p/g.vtGallery",
    "/p/c.vtComic", "/p/d.vtDesk", "/p/s.vtSlideShow", "/p/h.vthfg", "/p/r.vtcr", "/p/x.pzCollection",
    "/p/directory.vtdir", "/p/w.mxFile", "/p/s.pzscript", "/p/i.icollect", "/p/page.html", "/p/l.ivList",
    "/p/l.lst", "/p/comic.cbz", "/p/comic.zip", "/p/r.tkLst", "/p/lib.tlib", "/p/notes.txt", "/p/noext",
    "/help/welcome.html", "/p/web.cbz"};
// Folders are listed with their trailing "/" and matched exactly. The path "/p/sub" is in neither
// set, so it counts as a folder only if the dispatcher asks for "/p/sub/".
const QSet<QString> kDirs = {"/p/", "/p/sub/", "/help/"};

// The first function answers for files, the second for folders. Both compare letter case, so
// "/p/a.JPG" must be asked for as typed, even though its extension has to be recognised in
// capitals.
PathProbe fake()
{
    return {[](const QString& p) { return kFiles.contains(p); }, [](const QString& p) { return kDirs.contains(p); }};
}

DispatchDecision decide(const QString& path, bool tabular = true)
{
    DispatchInput in;
    in.Path = path;
    in.HelpDir = "/help/";
    in.TabularView = tabular;
    return DecideOpenPath(in, fake());
}
}

TEST(Dispatcher, TableRowByRow)
{
    using A = DispatchAction;
    // Kind is 0 where the action opens no page of its own. Record is false for rows that stop and
    // for rows that go to the hex editor, and true for the rest.
    struct Case {
        const char* path;
        A action;
        int kind;
        bool record;
    };
    const Case cases[] = {
        {"/p/job.vtbrj", A::JobDialog, 0, true},
        {"/p/job.vtbcj", A::JobDialog, 0, true},
        {"/p/g.vtGallery", A::OpenTab, PageKind::HTMLGallery, true},
        {"/p/c.vtComic", A::OpenTab, PageKind::ComicBookMaker, true},
        {"/p/job.vtorf", A::JobDialog, 0, true},
        {"/p/d.vtDesk", A::LoadDesktop, 0, true},
        {"/p/s.vtSlideShow", A::OpenTab, PageKind::SlideShowEditor, true},
        {"/p/h.vthfg", A::OpenTab, PageKind::FooterGen, true},
        {"/p/r.vtcr", A::OpenTab, PageKind::CollectionRepo, true},
        {"/p/x.pzCollection", A::OpenTab, PageKind::Collection, true},
        {"/p/directory.vtdir", A::OpenTab, PageKind::ImageBrowser, true},
        {"http://example.org/a", A::RecordOnly, 0, true},
        {"HTTPS://example.org/a.png", A::RecordOnly, 0, true},
        {"ftp://h/x", A::RecordOnly, 0, true},
        {"ftps://h/x", A::RecordOnly, 0, true},
        {"/p/a.JPG", A::OpenTab, PageKind::ImageViewer, true},
        {"/p/b.tif", A::OpenTab, PageKind::ImageViewer, true},
        {"/p/c.tiff", A::OpenTab, PageKind::ImageViewer, true},
        {"/p/w.mxFile", A::OpenTab, PageKind::WallpaperList, true},
        {"/p/s.pzscript", A::RecordOnly, 0, true},
        {"/p/i.icollect", A::RecordOnly, 0, true},
        {"/p/page.html", A::HelpPage, PageKind::Help, true},
        {"/p/l.lst", A::OpenTab, PageKind::ListTabular, true},
        {"/p/comic.cbz", A::OpenTab, PageKind::ComicArchive, true},
        {"/p/comic.zip", A::OpenTab, PageKind::ComicArchive, true},
        {"/p/r.tkLst", A::OpenTab, PageKind::ReadingList, true},
        {"/p/lib.tlib", A::OpenTab, PageKind::ComicLibrary, true},
        {"/p/notes.txt", A::HexEditor, PageKind::HexEditor, false},
        {"/p/noext", A::HexEditor, PageKind::HexEditor, false},
        {"/p/sub", A::OpenTab, PageKind::ImageBrowser, true},
        {"/p/sub/", A::OpenTab, PageKind::ImageBrowser, true},
        // Missing files on rows that need one: nothing opens, nothing is recorded.
        {"/p/gone.vtbrj", A::Stop, 0, false},
        {"/p/gone.vtDesk", A::Stop, 0, false},
        {"/p/gone.png", A::Stop, 0, false},
        {"/p/gone.tif", A::Stop, 0, false},
        {"/p/gone.ivList", A::Stop, 0, false},
        {"/p/gone.pzscript", A::Stop, 0, false},
        {"/p/gone.cbz", A::Stop, 0, false},
        // An unknown type that does not exist still goes to the hex editor (which then warns).
        {"/p/gone.txt", A::HexEditor, PageKind::HexEditor, false},
        // Whole extensions only: ".c" is not ".cbz", ".jp" is not ".jpg".
        {"/p/x.c", A::HexEditor, PageKind::HexEditor, false},
        {"/p/x.jp", A::HexEditor, PageKind::HexEditor, false},
        // about: addresses.
        {"about://welcome", A::HelpPage, PageKind::Help, true},
        {"about://WELCOME", A::HelpPage, PageKind::Help, true},
        {"About://WELCOME", A::HelpPage, PageKind::Help, true},  // schemes ignore letter case
        {"ABOUT://Settings", A::SettingsPage, PageKind::Settings, true},
        {"about://help", A::Stop, 0, false},  // no index.html in the help folder
        {"about://about", A::AboutPage, PageKind::About, true},
        {"about:", A::AboutPage, PageKind::About, true},
        {"about://settings", A::SettingsPage, PageKind::Settings, true},
        {"about://elsewhere", A::RecordOnly, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const DispatchDecision d = decide(QString::fromUtf8(c.path));
        // Cast to int so that a mismatch prints as two plain numbers.
        EXPECT_EQ(int(d.Action), int(c.action));
        EXPECT_EQ(d.Kind, c.kind);
        EXPECT_EQ(d.Record, c.record);
    }
}

TEST(Dispatcher, TargetsTagsAndOptions)
{
    // The three job types share one action in the table, so the tag is what tells them apart: 100,
    // 101 and 102.
    EXPECT_EQ(decide("/p/job.vtbrj").JobTag, 100);
    EXPECT_EQ(decide("/p/job.vtorf").JobTag, 101);
    EXPECT_EQ(decide("/p/job.vtbcj").JobTag, 102);
    // A folder is loaded with a trailing "/", whichever way it was typed.
    EXPECT_EQ(decide("/p/sub").Target, "/p/sub/");
    // This file stands for the folder it lies in, so the target is the folder and not the file.
    EXPECT_EQ(decide("/p/directory.vtdir").Target, "/p/");
    EXPECT_EQ(decide("about://welcome").Target, "/help/welcome.html");
    EXPECT_EQ(decide("/p/a.JPG").DocumentDir, "/p/");
    // The same list file opens as one of two kinds, depending only on the view option.
    EXPECT_EQ(decide("/p/l.ivList", false).Kind, PageKind::IVList);
    EXPECT_EQ(decide("/p/l.ivList", true).Kind, PageKind::ListTabular);

    DispatchInput in;
    in.Path = "/p/sub";
    in.IB_OneInstance = true;
    EXPECT_TRUE(DecideOpenPath(in, fake()).ReuseKind);
    // The folder option stays on while the path changes to a picture. The false result shows that
    // it does not reach the image viewer, which has its own option, switched on next.
    in.Path = "/p/a.JPG";
    EXPECT_FALSE(DecideOpenPath(in, fake()).ReuseKind);
    in.IV_OneInstance = true;
    EXPECT_TRUE(DecideOpenPath(in, fake()).ReuseKind);
}

TEST(Dispatcher, AlreadyOpenIsNotRecorded)
{
    // The table above opens and records this same path, so the flag alone makes the difference
    // here.
    DispatchInput in;
    in.Path = "/p/a.JPG";
    in.AlreadyOpen = true;
    const DispatchDecision d = DecideOpenPath(in, fake());
    EXPECT_EQ(d.Action, DispatchAction::AlreadyOpen);
    EXPECT_FALSE(d.Record);
}
