// The comic book maker: page names, the project file, the archive build (order, failures,
// Stop, a full disk) and the tab run through its real frame.
#include <gtest/gtest.h>

#include <QCollator>
#include <QComboBox>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QHeaderView>
#include <QTest>
#include <QApplication>
#include <QImage>
#include <QTreeWidget>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>

#include "ComicFixtures.h"
#include "TestServices.h"
#include "TestUtil.h"
#include "comics/uComicBookMaker.h"
#include "comics/uComicBookMakerDoc.h"
#include "foundation/uBigIni.h"
#include "foundation/uQuickView.h"
#include "shell/uOpenCommands.h"

namespace {
struct Entry {
    QString Name;
    QByteArray Data;
};

// Reads an archive back with libarchive directly and not with the program's own reader, so a
// mistake shared by writer and reader cannot cancel out. Entries keep their archive order. A file
// that cannot be opened gives an empty list.
QList<Entry> readArchive(const QString& file)
{
    QList<Entry> out;
    archive* a = archive_read_new();
    archive_read_support_format_all(a);
    if (archive_read_open_filename(a, file.toLocal8Bit().constData(), 65536) == ARCHIVE_OK) {
        archive_entry* e = nullptr;
        while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
            // libarchive reuses e for the next header, so the name is copied out here.
            Entry en{QString::fromUtf8(archive_entry_pathname_utf8(e)), {}};
            char buf[4096];
            la_ssize_t n;
            // 0 marks the end of the entry and a negative value an error. Both end the loop, so a
            // damaged entry shows up as data that is too short.
            while ((n = archive_read_data(a, buf, sizeof buf)) > 0)
                en.Data.append(buf, int(n));
            out << en;
        }
    }
    archive_read_free(a);
    return out;
}

// Small distinct page files: each holds its own number, so order is checked by content.
QStringList makePages(const QString& dir, int count, const QString& ext = QStringLiteral(".jpg"))
{
    QDir().mkpath(dir);
    QStringList files;
    // For 3 pages the names are p210, p141 and p72: (3 - 0) * 7 = 21 followed by 0, then 14 and 1,
    // then 7 and 2. Sorted by name they would not come in page order, so code that sorts its input
    // is caught.
    for (int i = 0; i < count; ++i) {
        // Names that sort differently from the page order.
        const QString f = dir + QStringLiteral("/p%1%2").arg((count - i) * 7 % 1000).arg(i) + ext;
        QFile out(f);
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray("page ") + QByteArray::number(i));
        files << f;
    }
    return files;
}

// A missing file also gives an empty string, so comparing with "old book" fails if the old archive
// was removed.
QString readAll(const QString& f)
{
    QFile in(f);
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
}
}  // namespace

TEST(ComicBookMaker, PageNamesArePaddedToTheBooksDigits)
{
    // The first number is the page index from 0, the second the page count. The width is the
    // digits of the count, at least three: 9 of 10 gives 009, and 999 of 1000 gives 0999 although
    // the index has three digits. The extension keeps its case, a dot in a folder name is no
    // extension, and a source without one gets none.
    const std::tuple<int, int, const char*, const char*> cases[] = {
        {0, 10, "/a/x.jpg", "000.jpg"},    {9, 10, "/a/x.JPG", "009.JPG"},     {10, 999, "/a/x.png", "010.png"},
        {99, 999, "/a/x.png", "099.png"}, {999, 1000, "/a/b.c/x.webp", "0999.webp"}, {1000, 1200, "/a/x.jpg", "1000.jpg"},
        {7, 12000, "/a/noext", "00007"}};
    for (const auto& [i, n, src, name] : cases)
        EXPECT_EQ(ComicPageName(i, n, QString::fromLatin1(src)), QString::fromLatin1(name)) << i << " of " << n;
}

TEST(ComicBookMaker, ThousandsOfPagesReadInProjectOrderInBothFormats)
{
    const QString dir = TestUtil::freshDir("comic-1200");
    TComicBookProject p;
    p.Files = makePages(dir + "/pages", 1200);
    p.Title = "Big";
    p.Tags = "hero, big";
    p.Description = {"line one", "line two"};
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        p.Type = type;
        p.Filename = dir + (type == 0 ? "/big.cbz" : "/big.cb7");
        QStringList log;
        TComicBuildProgress progress;
        const TComicBuildResult r = BuildComicArchive(p, &progress, [&](const QString& l) { log << l; });
        ASSERT_EQ(r.status, TComicBuildResult::Status::Ok) << r.Message.toStdString();
        EXPECT_EQ(r.Pages, 1200);
        EXPECT_EQ(log.last(), "Finished Generation!");
        const QList<Entry> entries = readArchive(p.Filename);
        // 1200 pages and properties.ini, which comes first.
        ASSERT_EQ(entries.size(), 1201);
        EXPECT_EQ(entries[0].Name, "properties.ini");
        const QString props = QString::fromUtf8(entries[0].Data);
        EXPECT_TRUE(props.contains("Tags=HERO, BIG"));
        EXPECT_TRUE(props.contains("[Properties_Description]\r\nCount=2\r\n1=line one\r\n2=line two"));
        QStringList names;
        QHash<QString, QByteArray> data;
        for (int i = 1; i < entries.size(); ++i) {
            names << entries[i].Name;
            data[entries[i].Name] = entries[i].Data;
        }
        // Sorted as a viewer sorts (plain text order and natural number order agree).
        QStringList plain = names, natural = names;
        std::sort(plain.begin(), plain.end());
        QCollator c;
        c.setNumericMode(true);
        std::sort(natural.begin(), natural.end(), [&c](const QString& a, const QString& b) { return c.compare(a, b) < 0; });
        // Padding makes the two orders agree; without it plain order would put "10" before "9" and
        // natural order after it.
        EXPECT_EQ(plain, natural);
        // The page at sorted position i must hold the text written for source i. ASSERT stops at
        // the first wrong page instead of reporting up to 1200.
        for (int i = 0; i < plain.size(); ++i)
            ASSERT_EQ(data[plain[i]], QByteArray("page ") + QByteArray::number(i)) << plain[i].toStdString();
        EXPECT_EQ(plain.first(), "0000.jpg");
        EXPECT_EQ(plain.last(), "1199.jpg");
    }
}

TEST(ComicBookMaker, AnUnreadablePageFailsTheRunAndKeepsTheOldArchive)
{
    const QString dir = TestUtil::freshDir("comic-bad");
    TComicBookProject p;
    p.Files = makePages(dir + "/pages", 5);
    // Index 2 is page 3 in the log, which counts from 1. With the folder added below the book has
    // 5 + 1 + 1 = 7 pages.
    p.Files.insert(2, dir + "/pages/gone.jpg");
    p.Files << dir + "/pages";  // a folder is no page
    p.Filename = dir + "/book.cbz";
    QFile old(p.Filename);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old book");
    old.close();
    QStringList log;
    const TComicBuildResult r = BuildComicArchive(p, nullptr, [&](const QString& l) { log << l; });
    EXPECT_EQ(r.status, TComicBuildResult::Status::Failed);
    // Both bad pages are counted, so the run goes on checking after the first one and the log
    // names each.
    EXPECT_EQ(r.FailedPages, 2);
    EXPECT_EQ(r.Message, "2 of 7 page(s) could not be read; the archive was not written.");
    EXPECT_EQ(log.filter("Cannot read page").size(), 2);
    EXPECT_TRUE(log.filter("Cannot read page 3 [" + dir + "/pages/gone.jpg]").size() == 1);
    EXPECT_TRUE(log.filter("Finished Generation").isEmpty());
    EXPECT_EQ(readAll(p.Filename), "old book");
    // Hidden files are listed too, so a temporary archive left behind would be seen.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"book.cbz"});
}

TEST(ComicBookMaker, StopMidRunLeavesNoFileAndTheOldArchive)
{
    const QString dir = TestUtil::freshDir("comic-stop");
    TComicBookProject p;
    p.Files = makePages(dir + "/pages", 50);
    p.Filename = dir + "/out/book.cbz";
    QDir().mkpath(dir + "/out");
    QFile old(p.Filename);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old book");
    old.close();
    TComicBuildProgress progress;
    int stored = 0;
    // Stop is raised from the log callback at the tenth stored page of 50, so the run is cut at a
    // known point and not by timing.
    const TComicBuildResult r = BuildComicArchive(p, &progress, [&](const QString& l) {
        if (l.startsWith("Stored Page") && ++stored == 10)
            progress.Stop = true;
    });
    EXPECT_EQ(r.status, TComicBuildResult::Status::Stopped);
    EXPECT_EQ(readAll(p.Filename), "old book");
    EXPECT_EQ(QDir(dir + "/out").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"book.cbz"});
}

TEST(ComicBookMaker, FullDiskFailsAsSuchAndLeavesNothing)
{
    TestUtil::SmallDisk disk(256 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << "no small disk here";
    const QString dir = TestUtil::freshDir("comic-full");
    TComicBookProject p;
    p.Files = makePages(dir + "/pages", 3);
    // Replaces the second page with 400 KB for a 256 KB disk. A run of one letter would pack to
    // very little, so the test depends on pages being stored uncompressed. The page itself lies
    // outside the small disk.
    QFile big(p.Files[1]);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(400 * 1024, 'x'));
    big.close();
    p.Filename = disk.path() + "/book.cbz";
    const TComicBuildResult r = BuildComicArchive(p, nullptr, {});
    EXPECT_EQ(r.status, TComicBuildResult::Status::Failed);
    // The status says just that the run failed; Write carries the cause.
    EXPECT_EQ(r.Write, WriteStatus::DiskFull) << r.Message.toStdString();
    EXPECT_TRUE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST(ComicBookMaker, ProjectWrittenTheWindowsWayOpensWithEveryPage)
{
    const QString dir = TestUtil::freshDir("comic-win");
    const QStringList pages = makePages(dir + "/Scans", 3);
    // CR LF lines, keys in the table's order, page paths with "\" (two relative, one full).
    QByteArray text = "[Header]\r\nType=0\r\nFilename=Book.cbz\r\n[Properties]\r\nTitle=Book\r\nAuthor=someone\r\n"
                      "Publisher=\r\nCopyright=Copyright 2020, someone\r\nSummary=A book\r\nVolume=2\r\nReadingOrder=3\r\n"
                      "Series=S\r\nUniverse=U\r\nMainCharacter=M\r\nRating=R\r\nTags=lower\r\n"
                      "[Properties_Description]\r\nCount=0\r\n[Files]\r\nCount=3\r\n";
    // Relative paths are resolved against the folder of the project file, "\" is read as "/" and a
    // leading ".\" is dropped. All three forms must therefore end up equal to the full paths from
    // makePages.
    text += "1=Scans\\" + QFileInfo(pages[0]).fileName().toUtf8() + "\r\n";
    text += "2=.\\Scans\\" + QFileInfo(pages[1]).fileName().toUtf8() + "\r\n";
    text += "3=" + QString(pages[2]).replace('/', '\\').toUtf8() + "\r\n";
    QFile f(dir + "/Book.vtComic");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();

    TTestServices w;
    TframeComicBookMaker frame(w);
    ASSERT_TRUE(frame.LoadFromFile(f.fileName()));
    ASSERT_EQ(frame.lvFiles->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frame.lvFiles->topLevelItem(i)->text(0), pages[i]);
    EXPECT_EQ(frame.txtTags->text(), "LOWER");
    // Upper-casing the tags while loading does not count as a change by the user.
    EXPECT_FALSE(frame.Modified());
    EXPECT_EQ(frame.Project().Volume, 2);
    EXPECT_EQ(w.MRU.size(), 2);

    // Saved again: the keys of the Part, Tags upper-cased, an empty description as Count=0.
    ASSERT_TRUE(frame.SaveToFile(dir + "/Again.vtComic"));
    TBigIniFile ini(dir + "/Again.vtComic");
    EXPECT_EQ(ini.ReadString("Properties", "Tags", ""), "LOWER");
    EXPECT_EQ(ini.ReadString("Properties_Description", "Count", ""), "0");
    EXPECT_EQ(ini.ReadString("Files", "3", ""), pages[2]);
}

TEST(ComicBookMaker, TabGeneratesOffTheGuiThreadAndReportsTheEnd)
{
    const QString dir = TestUtil::freshDir("comic-tab");
    const QStringList pages = makePages(dir + "/pages", 20, ".png");
    TTestServices w;
    TframeComicBookMaker frame(w);
    TComicBookProject p;
    p.Files = pages;
    p.Filename = dir + "/book.cbz";
    frame.SetProject(p);
    frame.AddFile(pages[3].toUpper() == pages[3] ? pages[3] : pages[3]);  // listed already: no second row
    EXPECT_EQ(frame.lvFiles->topLevelItemCount(), 20);
    // The spy is set up before the run starts, so the signal cannot be missed.
    QSignalSpy done(&frame, &TframeComicBookMaker::generationFinished);
    w.AskAnswer = [](const QString&) { return 6; };
    frame.actExeGenerateExecute();
    EXPECT_TRUE(frame.IsGenerating());
    EXPECT_FALSE(frame.actExeGenerate->isEnabled());
    EXPECT_TRUE(frame.actExeStop->isEnabled());
    EXPECT_TRUE(w.Busy());
    ASSERT_TRUE(done.wait(20000));
    EXPECT_FALSE(frame.IsGenerating());
    EXPECT_FALSE(w.Busy());
    EXPECT_FALSE(frame.actExeStop->isEnabled());
    // The answer 6 given above leads to the archive being opened, as the next check shows.
    EXPECT_EQ(w.Questions, QStringList{"Generation Complete, View File?"});
    EXPECT_EQ(w.OpenedPaths, QStringList{dir + "/book.cbz"});
    EXPECT_EQ(readArchive(dir + "/book.cbz").size(), 21);
    const QStringList log = frame.LogLines();
    ASSERT_FALSE(log.isEmpty());
    // Log lines carry a varying text in front of " - ", so only their ends are compared.
    EXPECT_TRUE(log.first().endsWith(" - Started Generation"));
    EXPECT_TRUE(log.last().endsWith(" - Finished Generation!"));

    // A run with a vanished page ends with the warning, not the question.
    QFile::remove(pages[5]);
    // Cleared so that the second run is judged alone. The same spy can be used again, since wait
    // looks for a new signal.
    w.Questions.clear();
    frame.actExeGenerateExecute();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_TRUE(w.Questions.isEmpty());
    ASSERT_EQ(w.Warnings.size(), 1);
    EXPECT_TRUE(w.Warnings[0].contains("File not generated, please see log for details!"));
    EXPECT_TRUE(w.Warnings[0].contains("1 of 20 page(s)"));
}

TEST(ComicBookMaker, TypeChoiceSetsTheExtensionAndRefusesCPub)
{
    TTestServices w;
    TframeComicBookMaker frame(w);
    frame.feFilename->setText("/x/book.cbz");
    frame.cboType->setCurrentIndex(1);
    frame.cboTypeChange();
    EXPECT_EQ(frame.feFilename->text(), "/x/book.cb7");
    frame.cboType->setCurrentIndex(2);
    frame.cboTypeChange();
    // The refused choice leaves its extension in the name, while the combo goes back to index 0.
    // One warning is expected in all: the cb7 choice gives none.
    EXPECT_EQ(frame.feFilename->text(), "/x/book.cPUB");
    EXPECT_EQ(frame.cboType->currentIndex(), 0);
    EXPECT_EQ(w.Warnings, QStringList{"Comic Book Maker: This format is not currently implemented!"});
    EXPECT_TRUE(frame.Modified());
}

namespace {
// A page whose selection is fixed when it is made, so a command that works on the selected files
// can run without a real file list.
class SelectionPage : public TframePage {
public:
    explicit SelectionPage(QStringList sel) : TframePage(6), m_sel(std::move(sel)) {}
    QStringList GetSelectedFiles() const override { return m_sel; }

private:
    QStringList m_sel;
};
}  // namespace

TEST(ComicBookMaker, NewBookFromTheSelectionIsSavedAndOpensInItsTab)
{
    const QString dir = TestUtil::freshDir("comic-new");
    const QStringList pages = makePages(dir + "/Holiday", 3);
    RegisterComicBookMakerPages();
    TTestServices w;
    // NewComicBook is a shared hook that the window hooks fill in, so they must run before the
    // command can be called.
    RunWindowHooks(w);
    ASSERT_TRUE(TOpenCommands::NewComicBook);
    w.AddPage(new SelectionPage(pages), dir + "/Holiday/", "Holiday");
    // The answer has no extension, and the project must still be saved as Holiday.vtComic.
    w.SaveFileAnswer = [&](const QString& title, const QString&, const QString&) {
        EXPECT_EQ(title, "Save Comic Book Source...");
        return dir + "/Holiday";
    };
    TOpenCommands::NewComicBook();
    ASSERT_EQ(w.Pages.size(), 2);
    auto* frame = qobject_cast<TframeComicBookMaker*>(w.Pages.last());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->FileName, dir + "/Holiday.vtComic");
    EXPECT_EQ(frame->lvFiles->topLevelItemCount(), 3);
    EXPECT_EQ(frame->txtTitle->text(), "Holiday");
    EXPECT_EQ(frame->feFilename->text(), dir + "/Holiday.cbz");
    EXPECT_FALSE(frame->Modified());
    // Loads the saved file again, to show that the pages are on disk in selection order and not
    // just in the tab.
    const TComicProjectLoad saved = LoadComicProject(dir + "/Holiday.vtComic");
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(saved.Project.Files, pages);
    // The hook outlives this test but was set up with the local w, so it is cleared before w goes.
    TOpenCommands::NewComicBook = nullptr;
}

TEST(ComicBookMaker, AltClickOnAPageRowShowsItInTheQuickView)
{
    const QString dir = TestUtil::freshDir("comic-quick");
    const QString page = dir + "/page.png";
    QImage pic(8, 8, QImage::Format_ARGB32);
    pic.fill(Qt::blue);
    ASSERT_TRUE(pic.save(page));
    TTestServices w;
    TframeComicBookMaker frame(w);
    frame.AddFile(page);
    frame.AddFile(dir + "/gone.png");  // a missing file is never listed
    ASSERT_EQ(frame.lvFiles->topLevelItemCount(), 1);
    // The click needs real row positions, so the frame is given a size, shown and switched to the
    // view with the list before the row's rectangle is asked for.
    frame.resize(900, 600);
    frame.show();
    frame.nbSelector->setCurrentIndex(2);
    QApplication::processEvents();
    // Looks through the top-level windows and skips hidden ones, so a closed quick view counts as
    // none.
    auto quickView = [] {
        for (QWidget* x : QApplication::topLevelWidgets())
            if (auto* q = qobject_cast<TfrmQuickView*>(x); q && q->isVisible())
                return q;
        return static_cast<TfrmQuickView*>(nullptr);
    };
    // visualItemRect gives viewport coordinates, which is why the clicks go to viewport() and not
    // to the tree itself.
    const QPoint at = frame.lvFiles->visualItemRect(frame.lvFiles->topLevelItem(0)).center();
    QTest::mouseClick(frame.lvFiles->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(quickView(), nullptr);
    QTest::mouseClick(frame.lvFiles->viewport(), Qt::LeftButton, Qt::AltModifier, at);
    TfrmQuickView* shown = quickView();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->FileName(), page);
    // Closed so that the last check cannot find this window instead of a new one.
    shown->close();

    // The page's file gone since: nothing is shown.
    QFile::remove(page);
    QTest::mouseClick(frame.lvFiles->viewport(), Qt::LeftButton, Qt::AltModifier, at);
    EXPECT_EQ(quickView(), nullptr);
}

// A header click sorts the pages by that column (a second click the other way); the saved
// project keeps the new order.
TEST(ComicBookMaker, HeaderClickSortsThePages)
{
    const QString dir = TestUtil::freshDir("comic-sort");
    QStringList pages;
    // b, c, a is in neither ascending nor descending order, so a click that does nothing fails the
    // test.
    for (const char* n : {"b", "c", "a"})
        pages << TestUtil::writeFile(dir + "/" + n + ".jpg", n);
    TTestServices w;
    TframeComicBookMaker frame(w);
    for (const QString& p : pages)
        frame.AddFile(p);
    frame.resize(900, 600);
    frame.show();
    frame.nbSelector->setCurrentIndex(2);
    QApplication::processEvents();
    QHeaderView* h = frame.lvFiles->header();
    const auto rows = [&] {
        QStringList out;
        for (int i = 0; i < frame.lvFiles->topLevelItemCount(); ++i)
            out << QFileInfo(frame.lvFiles->topLevelItem(i)->text(0)).baseName();
        return out;
    };
    const QPoint at(h->sectionViewportPosition(0) + 10, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    const QStringList first = rows();
    // Either direction is accepted for the first click; the second must then give the exact
    // reverse.
    EXPECT_TRUE(first == QStringList({"a", "b", "c"}) || first == QStringList({"c", "b", "a"})) << first.join(',').toStdString();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QStringList second = rows();
    std::reverse(second.begin(), second.end());
    EXPECT_EQ(second, first);
    EXPECT_TRUE(frame.Modified());
    ASSERT_TRUE(frame.SaveToFile(dir + "/book.vtComic"));
    const TComicProjectLoad saved = LoadComicProject(dir + "/book.vtComic");
    ASSERT_TRUE(saved.ok);
    ASSERT_EQ(saved.Project.Files.size(), 3);
    // The first saved page is compared with the row now on top, so the saved order is the sorted
    // one and not the order of adding.
    EXPECT_EQ(QFileInfo(saved.Project.Files[0]).baseName(), rows()[0]);
}

// The page list's Mega-Pixels column gives small pages a real value, not "0 mp"; pages of a
// megapixel and more keep the whole-number text.
TEST(ComicBookMaker, SmallPagesShowTheirMegapixels)
{
    const QString dir = TestUtil::freshDir("comic-mp");
    // 640 x 480 is 307,200 pixels and reads 0.30. 8 x 8 is 64 pixels, too few for two decimals, so
    // a bound is shown instead of zero. 1200 x 1000 is 1.2 million and reads 1, without decimals.
    const struct {
        QSize size;
        const char* text;
    } pages[] = {{{640, 480}, "0.30 mp"}, {{8, 8}, "< 0.01 mp"}, {{1200, 1000}, "1 mp"}};
    TTestServices w;
    TframeComicBookMaker frame(w);
    for (const auto& p : pages) {
        QImage pic(p.size, QImage::Format_RGB32);
        pic.fill(Qt::darkGreen);
        const QString file = dir + QStringLiteral("/%1x%2.png").arg(p.size.width()).arg(p.size.height());
        ASSERT_TRUE(pic.save(file));
        frame.AddFile(file);
    }
    ASSERT_EQ(frame.lvFiles->topLevelItemCount(), 3);
    // Taken as the last column, with the heading checked so that an added column fails here and
    // not in the values.
    const int mp = frame.lvFiles->columnCount() - 1;
    ASSERT_EQ(frame.lvFiles->headerItem()->text(mp), "Mega-Pixels");
    // The cells may be filled in after AddFile returns, so the event loop runs until no row is
    // blank.
    ASSERT_TRUE(WaitUntil([&] {
        for (int i = 0; i < 3; ++i)
            if (frame.lvFiles->topLevelItem(i)->text(mp).isEmpty())
                return false;
        return true;
    }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frame.lvFiles->topLevelItem(i)->text(mp).toStdString(), pages[i].text) << i;
}
