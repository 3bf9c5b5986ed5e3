#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>

#include "TestUtil.h"
#include "foundation/uBigIni.h"
#include "lists/uIVListDocument.h"

using TestUtil::freshDir;
using TestUtil::readFile;
using TestUtil::writeFile;

namespace {
QString writePng(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(4, 3, QImage::Format_ARGB32);
    img.fill(Qt::red);
    EXPECT_TRUE(img.save(path, "PNG")) << path.toStdString();
    return path;
}

struct Tree {
    QString dir, a, b, c;
    Tree()
    {
        dir = freshDir("ivl");
        a = writePng(dir + "/a.png");
        b = writePng(dir + "/sub/b.png");
        c = writePng(dir + "/sub/deeper/c.png");
    }
};
}

// Each form written and read back gives the same entries in the same order; the INI form
// keeps the file's other sections.
TEST(IVListDocument, EachFormRoundTrips)
{
    const Tree t;
    for (const char* ext : {".ivList", ".lst", ".vtlist", ".txt"}) {
        SCOPED_TRACE(ext);
        const QString file = t.dir + "/lists/x" + ext;
        QDir().mkpath(t.dir + "/lists");
        if (QString(ext) == ".vtlist")
            writeFile(file, "[Props]\r\nTitle=Mine\r\n");
        TIVListDocument doc;
        doc.LoadFromList({t.c, t.a, t.b});
        doc.SetModified(true);
        const ListFileResult r = doc.SaveTo(file);
        ASSERT_TRUE(r.Ok()) << r.Message.toStdString();
        EXPECT_FALSE(doc.Modified());
        EXPECT_EQ(doc.FileName(), file);

        TIVListDocument back;
        ASSERT_TRUE(back.Load(file).Ok());
        EXPECT_EQ(back.Entries(), (QStringList{t.c, t.a, t.b}));
        const QByteArray bytes = readFile(file);
        if (QString(ext) == ".lst")
            EXPECT_TRUE(bytes.contains(t.a.toUtf8())) << "a plain list holds full paths";
        if (QString(ext) == ".ivList" || QString(ext) == ".txt")
            EXPECT_TRUE(bytes.startsWith("../sub/deeper/c.png\r\n")) << bytes.toStdString();
        if (QString(ext) == ".vtlist") {
            TBigIniFile ini(file);
            EXPECT_EQ(ini.ReadString("Props", "Title", ""), "Mine");
            EXPECT_EQ(ini.ReadInteger("Files", "Count", 0), 3);
        }
    }
}

// A list written on Windows: backslashes, CR LF, relative lines, a drive-letter line. Every
// entry opens; the drive-letter one stays (missing here) and is written back.
TEST(IVListDocument, WindowsListOpensWithEveryEntry)
{
    const Tree t;
    for (const char* ext : {".ivList", ".lst"}) {
        SCOPED_TRACE(ext);
        const QString file = writeFile(t.dir + "/win" + ext,
                                       "a.png\r\nsub\\b.png\r\n.\\sub\\deeper\\c.png\r\nD:\\Photos\\x.jpg\r\n");
        TIVListDocument doc;
        ASSERT_TRUE(doc.Load(file).Ok());
        EXPECT_EQ(doc.Entries(), (QStringList{t.a, t.b, t.c, "D:/Photos/x.jpg"}));
        ASSERT_TRUE(doc.SaveTo(file).Ok());
        EXPECT_TRUE(readFile(file).contains("D:\\Photos\\x.jpg") || readFile(file).contains("D:/Photos/x.jpg"));
        TIVListDocument again;
        ASSERT_TRUE(again.Load(file).Ok());
        EXPECT_EQ(again.Count(), 4);
    }
}

// Entries on a disk that is not mounted (their folder is absent) stay through load and save
// in every form; a file deleted from a folder that is present leaves the plain and INI lists.
TEST(IVListDocument, UnmountedEntriesStayDeletedOnesGo)
{
    const Tree t;
    const QString offline = "/media/not-mounted-" + QFileInfo(t.dir).fileName() + "/pic.jpg";
    const QString deleted = t.dir + "/sub/gone.png";
    for (const char* ext : {".ivList", ".lst", ".vtlist"}) {
        SCOPED_TRACE(ext);
        const QString file = t.dir + "/m" + ext;
        TIVListDocument doc;
        doc.LoadFromList({t.a, offline, deleted});
        ASSERT_TRUE(doc.SaveTo(file).Ok());
        TIVListDocument back;
        ASSERT_TRUE(back.Load(file).Ok());
        EXPECT_TRUE(back.Contains(offline));
        EXPECT_TRUE(back.Contains(t.a));
        EXPECT_FALSE(back.Contains(deleted));
    }
}

// A file that cannot be read leaves the document as it was.
TEST(IVListDocument, UnreadableListLeavesDocumentAlone)
{
    const Tree t;
    TIVListDocument doc;
    doc.LoadFromList({t.a});
    QSignalSpy failed(&doc, &TIVListDocument::failed);
    EXPECT_EQ(doc.Load(t.dir + "/none.ivList").Status, ListFileStatus::Missing);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(doc.Entries(), QStringList{t.a});
    EXPECT_TRUE(doc.IsUntitled());
}

TEST(IVListDocument, AddRemoveReorderSetModified)
{
    const Tree t;
    TIVListDocument doc;
    doc.LoadFromList({t.a, t.b, t.a});
    EXPECT_EQ(doc.Count(), 2) << "a path listed twice is one entry";
    EXPECT_FALSE(doc.Modified());
    EXPECT_EQ(doc.AddEntries({t.b, t.c, ""}), 1);
    EXPECT_TRUE(doc.Modified());
    doc.SetModified(false);
    doc.SetOrder({t.c, t.a});
    EXPECT_EQ(doc.Entries(), (QStringList{t.c, t.a, t.b}));
    EXPECT_EQ(doc.IndexOf(t.b), 2);
    EXPECT_EQ(doc.RemoveEntries({t.a, "/nowhere"}), 1);
    EXPECT_EQ(doc.Entries(), (QStringList{t.c, t.b}));
    EXPECT_EQ(doc.IndexOf(t.b), 1);
    EXPECT_TRUE(doc.Modified());
}

// The watch sees a change of date, and a deleted list file once, not at every tick.
TEST(IVListDocument, WatchReportsGoneOnce)
{
    const Tree t;
    const QString file = t.dir + "/w.ivList";
    TIVListDocument doc;
    doc.LoadFromList({t.a});
    ASSERT_TRUE(doc.SaveTo(file).Ok());
    EXPECT_EQ(doc.CheckFile(), TIVListDocument::FileState::Unchanged);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::currentDateTime().addSecs(-100), QFileDevice::FileModificationTime);
    f.close();
    EXPECT_EQ(doc.CheckFile(), TIVListDocument::FileState::Changed);
    EXPECT_EQ(doc.CheckFile(), TIVListDocument::FileState::Unchanged);
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(doc.CheckFile(), TIVListDocument::FileState::Gone);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(doc.CheckFile(), TIVListDocument::FileState::Unchanged);
    writeFile(file, "a.png\r\n");
    EXPECT_EQ(doc.CheckFile(), TIVListDocument::FileState::Changed);
}

// On a full disk a save fails, the old list stays whole and the document stays modified.
TEST(IVListDocument, SaveOnFullDiskKeepsOldFileAndModified)
{
    const Tree t;
    QStringList many;
    for (int i = 0; i < 4000; ++i)
        many << t.dir + QStringLiteral("/folder-with-a-long-name-%1/picture-%1.png").arg(i);
    for (const char* ext : {".ivList", ".lst", ".vtlist"}) {
        SCOPED_TRACE(ext);
        TestUtil::SmallDisk disk(256 * 1024);
        if (!disk.ok())
            GTEST_SKIP() << "no small disk can be mounted here";
        const QString file = disk.path() + "/full" + ext;
        TIVListDocument small;
        small.LoadFromList({t.a});
        ASSERT_TRUE(small.SaveTo(file).Ok());
        const QByteArray before = readFile(file);
        disk.leaveFree(8 * 1024);
        TIVListDocument doc;
        doc.LoadFromList(many);
        doc.SetModified(true);
        const ListFileResult r = doc.SaveTo(file);
        EXPECT_FALSE(r.Ok());
        EXPECT_TRUE(doc.Modified());
        EXPECT_TRUE(doc.IsUntitled());
        EXPECT_EQ(readFile(file), before);
    }
}
