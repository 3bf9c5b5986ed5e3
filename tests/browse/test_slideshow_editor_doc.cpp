// The slide-show editor's document, driven without its tab.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "TestUtil.h"
#include "foundation/uWaitUntil.h"
#include "uSlideShowEditorDoc.h"

using TestUtil::freshDir;
using TestUtil::writeFile;

namespace {
// Returns lower-case hex, the form in which the tests compare a row's Md5.
QString md5(const QByteArray& b) { return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex()); }

// Row digests arrive some time after AddFile or Load returns, so a test has to settle before it
// compares Md5. False means the wait ran out with digests still pending.
bool settle(TSlideShowEditorDoc& doc) { return WaitUntil([&] { return !doc.DigestsPending(); }, 10000); }
}

TEST(SlideShowEditorDoc, SaveAndLoadRoundTripWithTheModifiedFlag)
{
    const QString dir = freshDir();
    const QString a = writeFile(dir + "/a.jpg", "alpha"), b = writeFile(dir + "/b.jpg", "beta");
    TSlideShowEditorDoc doc;
    int modifiedSignals = 0;
    QObject::connect(&doc, &TSlideShowEditorDoc::modifiedChanged, [&](bool) { ++modifiedSignals; });
    EXPECT_FALSE(doc.Modified());
    // The second file goes in first, so the list order b, a differs from the alphabetical one and
    // the reload below can tell a kept order from a sorted one.
    EXPECT_TRUE(doc.AddFile(b));
    EXPECT_TRUE(doc.AddFile(a));
    // A path that is already listed is refused.
    EXPECT_FALSE(doc.AddFile(a));
    EXPECT_TRUE(doc.Modified());
    recSlideShowOptions o = doc.Options();
    o.Interval = 2500;
    o.Random = true;
    o.BgColor = ColorText::clWhite;
    recSlideShowAbout about = doc.About();
    about.Title = "Holiday";
    about.Blurb = QStringList{"line one", "line two"};
    doc.SetSettings(o, doc.Exe(), about);

    const QString show = dir + "/s.vtSlideShow";
    ASSERT_TRUE(doc.Save(show).Ok());
    EXPECT_FALSE(doc.Modified());
    EXPECT_EQ(doc.FileName(), show);
    // Settings that come back unchanged are no edit.
    doc.SetSettings(doc.Options(), doc.Exe(), doc.About());
    // This SetSettings call hands back exactly what the document holds, so the flag stays clear
    // after the save.
    EXPECT_FALSE(doc.Modified());
    // The flag goes up at the first AddFile and down at Save. Edits made while it is already up
    // emit nothing more, so the total is two.
    EXPECT_EQ(modifiedSignals, 2);

    TSlideShowEditorDoc again;
    int replaced = 0;
    QObject::connect(&again, &TSlideShowEditorDoc::settingsReplaced, [&] { ++replaced; });
    ASSERT_TRUE(again.Load(show).Ok());
    // Options and about fields both differ from the defaults here, yet one load announces them
    // with a single signal.
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(again.Paths(), (QStringList{b, a}));
    EXPECT_EQ(again.Options(), o);
    EXPECT_EQ(again.About(), about);
    EXPECT_FALSE(again.Modified());
    // The size is known as soon as Load returns, 4 bytes for "beta", while the digests need the
    // settle below.
    EXPECT_EQ(again.Row(0).Size, 4);
    ASSERT_TRUE(settle(again));
    EXPECT_EQ(again.Row(0).Md5, md5("beta"));
    EXPECT_EQ(again.Row(1).Md5, md5("alpha"));

    // Loading into a show that has rows appends and leaves it modified.
    ASSERT_TRUE(again.Load(writeFile(dir + "/t.vtSlideShow", "[Files]\r\nCount=2\r\n1=a.jpg\r\n2=c.jpg\r\n")).Ok());
    // Entries are resolved against the show's own folder. a.jpg is listed already and is skipped,
    // and c.jpg is added although no such file exists, so 2 rows plus 2 entries give 3.
    EXPECT_EQ(again.Paths(), (QStringList{b, a, dir + "/c.jpg"}));
    EXPECT_TRUE(again.Modified());
    // Rows are appended but options are replaced: this show has no options section, so the earlier
    // interval, order and colour fall back to the defaults.
    EXPECT_EQ(again.Options(), recSlideShowOptions());

    // A file that cannot be read changes nothing.
    const QString unreadable = writeFile(dir + "/u.vtSlideShow", "[Files]\r\n");
    // Some accounts can read a file whatever its permissions say, so the checks run only if the
    // change really took the read access away.
    QFile::setPermissions(unreadable, QFileDevice::WriteOwner);
    if (!QFileInfo(unreadable).isReadable()) {
        EXPECT_EQ(again.Load(unreadable).Status, SlideShowStatus::ReadFailed);
        EXPECT_EQ(again.Count(), 3);
        // The name still belongs to the last load that succeeded.
        EXPECT_EQ(again.FileName(), dir + "/t.vtSlideShow");
    }
}

TEST(SlideShowEditorDoc, EditsOfTheRows)
{
    const QString dir = freshDir();
    const QString a = writeFile(dir + "/a.jpg", "a"), b = writeFile(dir + "/b.jpg", "b");
    const QString gone1 = dir + "/gone1.jpg", gone2 = dir + "/gone2.jpg";
    TSlideShowEditorDoc doc;
    int resets = 0;
    QObject::connect(&doc, &TSlideShowEditorDoc::rowsReset, [&] { ++resets; });
    for (const QString& p : {b, gone1, a, gone2})
        doc.AddFile(p);
    // A path without a file is accepted, and a size of -1 marks it.
    EXPECT_EQ(doc.Row(1).Size, -1);

    doc.Sort(true);
    EXPECT_EQ(doc.Paths(), (QStringList{a, b, gone1, gone2}));
    doc.Sort(false);
    EXPECT_EQ(doc.Paths(), (QStringList{gone2, gone1, b, a}));
    // Row 3 is a and row 2 is b, so the move swaps them. With four rows the highest index is 3,
    // which is why moving to 4 is refused.
    EXPECT_TRUE(doc.MoveRow(3, 2));
    EXPECT_FALSE(doc.MoveRow(3, 4));
    EXPECT_EQ(doc.Paths(), (QStringList{gone2, gone1, a, b}));

    // Removing missing files is not a change of the show.
    doc.SetModified(false);
    EXPECT_EQ(doc.RemoveMissing(), 2);
    EXPECT_EQ(doc.Paths(), (QStringList{a, b}));
    EXPECT_FALSE(doc.Modified());
    // A removed path may come back; a listed one may not.
    EXPECT_TRUE(doc.AddFile(gone1));
    EXPECT_FALSE(doc.AddFile(a));

    doc.SetModified(false);
    // The rows are now a, b, gone1. Both indexes refer to the list as it stands before the call,
    // so 2 and 0 take out gone1 and a and leave b.
    doc.RemoveRows({2, 0});
    EXPECT_EQ(doc.Paths(), QStringList{b});
    EXPECT_TRUE(doc.Modified());
    EXPECT_FALSE(doc.AddFile(b));
    EXPECT_TRUE(doc.AddFile(a));

    // New forgets the rows, the file and the options but keeps the about fields.
    recSlideShowAbout about = doc.About();
    about.Author = "Someone";
    recSlideShowOptions o = doc.Options();
    o.Fullscreen = false;
    doc.SetSettings(o, doc.Exe(), about);
    doc.New();
    EXPECT_EQ(doc.Count(), 0);
    EXPECT_FALSE(doc.Modified());
    EXPECT_TRUE(doc.FileName().isEmpty());
    EXPECT_TRUE(doc.Options().Fullscreen);
    EXPECT_EQ(doc.About().Author, "Someone");
    // The counter was connected before the first AddFile, so this pins the resets of the whole
    // test, and one extra or lost signal fails it.
    EXPECT_EQ(resets, 6);
    settle(doc);
}

TEST(SlideShowEditorDoc, FailedSaveKeepsTheEdits)
{
    const QString dir = freshDir();
    TSlideShowEditorDoc doc;
    doc.AddFile("/p/a.jpg");
    // The parent folder does not exist, so the file cannot be created. The edits must survive
    // that, and the document must not take on the name.
    const SlideShowResult r = doc.Save(dir + "/missing/folder/s.vtSlideShow");
    EXPECT_FALSE(r.Ok());
    EXPECT_FALSE(r.Message.isEmpty());
    EXPECT_TRUE(doc.Modified());
    EXPECT_TRUE(doc.FileName().isEmpty());

    TestUtil::SmallDisk disk;
    if (!disk.ok())
        GTEST_SKIP() << "no small file system to fill";
    // A show saved there once, then grown past the free space: the old file stays whole.
    const QString show = disk.path() + "/s.vtSlideShow";
    ASSERT_TRUE(doc.Save(show).Ok());
    const QByteArray before = [&] { QFile f(show); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // The 400 paths added next have at least 59 characters each, over 23,000 in all, far more than
    // the 2 KB left free.
    disk.leaveFree(2 * 1024);
    for (int i = 0; i < 400; ++i)
        doc.AddFile(QString("/p/a long folder name to fill the disk/picture number %1.jpg").arg(i));
    EXPECT_FALSE(doc.Save(show).Ok());
    EXPECT_TRUE(doc.Modified());
    // The one row from the start plus the 400 new ones.
    EXPECT_EQ(doc.Count(), 401);
    EXPECT_EQ(doc.FileName(), show);
    QFile f(show);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST(SlideShowEditorDoc, DigestsForAReplacedListAreDropped)
{
    const QString dir = freshDir();
    const QString p = writeFile(dir + "/p.jpg", "first contents");
    TSlideShowEditorDoc doc;
    QStringList seen;  // every digest the document committed for the row
    QObject::connect(&doc, &TSlideShowEditorDoc::digestsChanged, [&](const QVector<int>& rows) {
        for (int i : rows)
            seen << doc.Row(i).Md5;
    });
    doc.AddFile(p);
    // Start the digest job and let it finish on its worker; its result waits for the event loop.
    QCoreApplication::sendPostedEvents(&doc, QEvent::MetaCall);
    // Nothing has run the event loop since the job started, so its result cannot have been
    // delivered yet.
    ASSERT_TRUE(doc.DigestsPending());
    // A plain sleep processes no events. Waiting with settle here would deliver the old digest and
    // defeat the test.
    QThread::msleep(300);

    // The list is replaced and the same path, changed meanwhile, is listed again.
    writeFile(p, "second contents");
    // Without Clear the path would still be listed and AddFile would refuse it.
    doc.Clear();
    doc.AddFile(p);
    ASSERT_TRUE(settle(doc));
    ASSERT_EQ(doc.Count(), 1);
    EXPECT_EQ(doc.Row(0).Md5, md5("second contents"));
    // Checking the row alone would miss an old digest that was committed and then overwritten, so
    // the whole history must hold just the new one.
    EXPECT_EQ(seen, QStringList{md5("second contents")});
}

TEST(SlideShowEditorDoc, DigestsOfRemovedRowsAreDroppedAndPendingEnds)
{
    const QString dir = freshDir();
    TSlideShowEditorDoc doc;
    QStringList files;
    // Neighbouring files hold different letters, so a digest that lands on a neighbour's row is
    // noticed. Letters repeat after 26 files.
    for (int i = 0; i < 40; ++i)
        files << writeFile(dir + QString("/f%1.jpg").arg(i), QByteArray(50000, char('a' + i % 26)));
    for (const QString& f : files)
        doc.AddFile(f);
    int finished = 0;
    QObject::connect(&doc, &TSlideShowEditorDoc::digestsFinished, [&] { ++finished; });
    // The job has to be started while all 40 rows are listed, so that the removal below hits rows
    // it already covers.
    QCoreApplication::sendPostedEvents(&doc, QEvent::MetaCall);
    QList<int> odd;
    for (int i = 1; i < 40; i += 2)
        odd << i;
    doc.RemoveRows(odd);
    ASSERT_TRUE(settle(doc));
    // Losing half of the rows midway must neither keep the end signal back nor repeat it.
    EXPECT_EQ(finished, 1);
    ASSERT_EQ(doc.Count(), 20);
    for (int i = 0; i < 20; ++i) {
        // Row i is now the former row 2 * i: row 3 holds file 6, filled with 'g'.
        EXPECT_EQ(doc.Row(i).Path, files[2 * i]);
        EXPECT_EQ(doc.Row(i).Md5, md5(QByteArray(50000, char('a' + (2 * i) % 26)))) << i;
    }
}
