// The HTML gallery export: each layout's pages for a small set of images with awkward names
// (links resolve to files in the output folder, texts escaped, markup balanced, CR LF), the
// thumbnails, the refusal of folders outside the output folder, list order, Stop and a full disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>

#include "TestUtil.h"
#include "generators/uGalleryExport.h"

namespace {
QString makeImage(const QString& path, int w, int h, Qt::GlobalColor color = Qt::darkGreen)
{
    // QImage::save does not create folders, so the parent must exist first. The image format
    // follows from the suffix in path, which lets one helper write JPEG, PNG and WebP sources.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    EXPECT_TRUE(img.save(path)) << path.toStdString();
    return path;
}

// Qt writes no GIF: a 1 x 1 GIF as bytes.
QString makeGif(const QString& path)
{
    static const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00,
                                        0x00, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
                                        0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    // The length is passed explicitly because the data holds zero bytes; a QByteArray built from
    // the pointer alone would end at the first one.
    return TestUtil::writeFile(path, QByteArray(reinterpret_cast<const char*>(gif), sizeof gif));
}

// Turns the five HTML entities back into characters. &amp; must come last: a text that reads
// "&lt;" is written as "&amp;lt;", and replacing &amp; first would turn it into "<" instead of
// "&lt;".
QString unescape(QString s)
{
    s.replace("&quot;", "\"").replace("&#39;", "'").replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&");
    return s;
}

// The local files a page links to (href and src), decoded, relative to its folder.
QStringList localLinks(const QString& html)
{
    QStringList out;
    // The value runs up to the next double quote, so this works only while quotes inside attribute
    // values are written as &quot;. An unescaped quote would cut the link short, and checkPage
    // would then report it as dead.
    static const QRegularExpression attr(QStringLiteral("(?:href|src)=\"([^\"]*)\""), QRegularExpression::CaseInsensitiveOption);
    for (auto it = attr.globalMatch(html); it.hasNext();) {
        const QString v = unescape(it.next().captured(1));
        // A letter, optional further scheme characters and a colon mark an absolute address, which
        // has no file to look for. The test runs before percent decoding, so an encoded colon in a
        // file name is not mistaken for a scheme.
        if (v.contains(QRegularExpression("^[a-zA-Z][a-zA-Z0-9+.-]*:")))
            continue;  // http:, mailto: ...
        // HTML entities are undone first and percent codes second, the reverse of how the link was
        // built. "my%20img/a%20(2).jpg" becomes "my img/a (2).jpg", the name on disk.
        out << QUrl::fromPercentEncoding(v.toUtf8());
    }
    return out;
}

// Empty when every element is closed in order (void elements excepted); else where it is not.
QString unbalanced(const QString& html)
{
    // A name must follow "<" or "</" directly, so a doctype, a comment and the escaped "<\/style>"
    // do not count as tags. The contents of a style element get no special treatment: a tag
    // written there is matched like one in the body.
    static const QRegularExpression tag(QStringLiteral("<(/?)([a-zA-Z][a-zA-Z0-9]*)([^>]*)>"));
    static const QStringList voids = {"img", "br", "hr", "meta", "frame", "link", "input"};
    // Holds the names of the elements still open, innermost last. A closing tag has to match the
    // last entry, so "<b><i></b></i>" is reported at "</b>" with "b,i" open.
    QStringList stack;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const QString name = m.captured(2).toLower();
        if (voids.contains(name) || m.captured(3).endsWith('/'))
            continue;
        if (m.captured(1).isEmpty()) {
            stack << name;
        } else if (stack.isEmpty() || stack.last() != name) {
            // Also reached when nothing is open, in which case the list at the end of the message
            // is empty. Scanning stops at the first mismatch, since later ones would mostly follow
            // from it.
            return "</" + name + "> at " + QString::number(m.capturedStart()) + " while open: " + stack.join(",");
        } else {
            stack.removeLast();
        }
    }
    return stack.isEmpty() ? QString() : "left open: " + stack.join(",");
}

// One prepared export: the folder with the source images, the output folder, and the input whose
// paths point into both. A test changes single settings in the input before it runs the export.
struct Fixture {
    QString src, out;
    TGalleryExportInput in;
};

// Two folders with an "a.jpg" each, names with blanks, "&", "<", quotes and non-ASCII
// letters, a GIF, a missing file; a title and caption with markup.
Fixture makeFixture(int type)
{
    Fixture f;
    const QString root = TestUtil::freshDir("gal");
    f.src = root + "/src";
    // The blank puts the output path itself to the test. The folder is not created here, which
    // lets the refusal test check that it still does not exist after the run.
    f.out = root + "/out site";
    TGallerySettings& s = f.in.Settings;
    s.Title = "<script>alert(\"x\")</script> & Co";
    s.SubTitle = "Sub 'quoted'";
    s.Author = "Ann <ann>";
    s.Email = "ann@example.org";
    s.Copyright = "© 2026";
    s.Link = "https://example.org/a b?x=1&y=\"2\"";
    s.Output = f.out;
    s.ImageDir = "my img/";
    // The thumbnail folder lies inside the image folder, so a thumbnail link has two folder levels
    // to encode and resolve.
    s.ThumbDir = "my img/tb/";
    s.TNWidth = 60;
    s.TNHeight = 60;
    s.Rows = 2;
    s.Type = type;
    // Ends a class attribute and its tag if it is written unescaped; checkPage then finds the
    // script tag.
    s.TDClass = "cell\"><script>";
    s.Style = QStringList{"body { color: #333; }", "</style><b>bad()</b>"};
    s.Blub = QStringList{"<b>Intro</b> text"};
    // The two a.jpg files have swapped dimensions, 400 x 200 and 200 x 400, so a test can tell
    // from the size which source a copy came from. The path of missing.png is only listed and no
    // file is written for it.
    const QStringList files = {
        makeImage(f.src + "/one/a.jpg", 400, 200, Qt::red),
        makeImage(f.src + "/two/a.jpg", 200, 400, Qt::blue),
        makeImage(f.src + "/one/fish & <chips> \"best\".png", 90, 30),
        f.src + "/one/missing.png",
        makeGif(f.src + "/one/grüße 50%.gif"),
    };
    const QStringList captions = {"Red <one>", "Blue & two", "Fish \"caption\"", "gone", "Grüße"};
    // Files and captions are paired by index, so both lists must keep the same length and order.
    for (int i = 0; i < files.size(); ++i)
        f.in.Rows << TGalleryRow{files[i], captions[i]};
    return f;
}

QString readText(const QString& file) { return QString::fromUtf8(TestUtil::readFile(file)); }

// Checks one written page; folder is the base its relative links are resolved against. The ASSERT
// leaves only this function, so after an empty page the calling test goes on with its next page.
void checkPage(const QString& file, const QString& folder)
{
    SCOPED_TRACE(file.toStdString());
    const QByteArray bytes = TestUtil::readFile(file);
    ASSERT_FALSE(bytes.isEmpty());
    const QString html = QString::fromUtf8(bytes);
    // Equal counts mean that each LF has a CR before it. The next line checks the other direction,
    // so together they rule out a lone LF as well as a lone CR.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n")) << "line ends are CR LF";
    EXPECT_EQ(bytes.count("\r"), bytes.count("\r\n"));
    EXPECT_FALSE(html.contains("<script")) << "markup from texts is escaped";
    EXPECT_EQ(unbalanced(html), QString());
    // isFile is false for folders, so a link that decodes to nothing or to a folder name counts as
    // dead too.
    for (const QString& link : localLinks(html))
        EXPECT_TRUE(QFileInfo(folder + "/" + link).isFile()) << "dead link " << link.toStdString();
}
}  // namespace

// The parameter is the layout number, which makeFixture stores in Settings.Type.
class GalleryLayouts : public ::testing::TestWithParam<int> {};

TEST_P(GalleryLayouts, PagesEscapeTextsAndEveryLinkResolves)
{
    Fixture f = makeFixture(GetParam());
    std::atomic<bool> stop{false};
    const TGalleryExportResult r = RunGalleryExport(f.in, stop);
    ASSERT_EQ(r.status, TGalleryExportResult::Status::Finished) << r.Message.toStdString();
    EXPECT_EQ(r.IndexFile, f.out + "/index.html");
    // The framed layout writes two more pages. Written is compared as a list, so the index has to
    // come first, then the cover, then the thumbnails page.
    QStringList pages = {r.IndexFile};
    if (GetParam() == int(GalleryType::Framed))
        pages << f.out + "/cover.html" << f.out + "/thumbs.html";
    EXPECT_EQ(r.Written, pages);
    // The text of the pages is joined because layouts spread their content differently: in the
    // framed one a caption or link may stand in a page other than the index. The checks below need
    // it to be in one of them.
    QString all;
    for (const QString& page : pages) {
        checkPage(page, f.out);
        all += readText(page);
    }
    // Both a.jpg appear, under two names, each the copy of its own source.
    const QStringList links = localLinks(all);
    EXPECT_TRUE(links.contains("my img/a.jpg"));
    EXPECT_TRUE(links.contains("my img/a (2).jpg"));
    // The first row keeps the plain name and the second gets " (2)". The sizes show that neither
    // copy replaced the other and that the two were not swapped.
    EXPECT_EQ(QImage(f.out + "/my img/a.jpg").size(), QSize(400, 200));
    EXPECT_EQ(QImage(f.out + "/my img/a (2).jpg").size(), QSize(200, 400));
    EXPECT_TRUE(links.contains("my img/fish & <chips> \"best\".png"));
    EXPECT_TRUE(links.contains("my img/tb/tn_grüße 50%.png")) << "a GIF's thumbnail is a PNG";
    // Looks at the raw page text, before any decoding. A percent sign in a file name has to become
    // %25, otherwise a browser would read it as the start of a code.
    EXPECT_TRUE(all.contains("my%20img/gr%C3%BC%C3%9Fe%2050%25.gif"));
    // Texts are text.
    EXPECT_TRUE(all.contains("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; Co"));
    EXPECT_TRUE(all.contains("<\\/style><b>bad()"));
    EXPECT_TRUE(all.contains("Red &lt;one&gt;"));
    EXPECT_TRUE(all.contains("<b>Intro</b> text")) << "the introduction stays HTML";
    // Two layers of escaping show here: the blank and the quotes are percent encoded as %20 and
    // %22, then the ampersand becomes &amp; for the attribute.
    EXPECT_TRUE(all.contains("https://example.org/a%20b?x=1&amp;y=%222%22"));
    // A missing source is noted in the log and does not fail the run: the status above is still
    // Finished.
    EXPECT_TRUE(r.Log.contains(f.src + "/one/missing.png - Missing!"));
    EXPECT_TRUE(r.Log.contains("Finished Processing"));
}

INSTANTIATE_TEST_SUITE_P(AllFour, GalleryLayouts, ::testing::Values(0, 1, 2, 3));

TEST(GalleryExport, StyleSheetCannotCloseTheStyleElement)
{
    Fixture f = makeFixture(0);
    std::atomic<bool> stop{false};
    ASSERT_TRUE(RunGalleryExport(f.in, stop).ok());
    const QString html = readText(f.out + "/index.html");
    EXPECT_TRUE(html.contains("<\\/style><b>bad()"));
    // The style sheet of the fixture holds "</style>" as well. Copied unchanged it would make the
    // count 2 and end the element early.
    EXPECT_EQ(html.count("</STYLE>", Qt::CaseInsensitive), 1);
}

TEST(GalleryExport, FoldersAndIndexOutsideTheOutputAreRefused)
{
    // "img/../../x/" enters one folder and leaves two, so it ends beside the output folder.
    // Backslash and drive letter forms are refused on every platform. "sub/index.html" would stay
    // inside the output but is refused too, because the index must be a plain file name.
    for (const auto& [field, value] : std::vector<std::pair<QString, QString>>{
             {"ImageDir", "../x"}, {"ThumbDir", "img/../../x/"}, {"ImageDir", "/tmp/x"}, {"ImageDir", "..\\x"},
             {"Index", "../index.html"}, {"Index", "sub/index.html"}, {"ImageDir", "C:\\x"}}) {
        SCOPED_TRACE((field + "=" + value).toStdString());
        // A new fixture for each pass makes the bad field the only difference from a run that
        // succeeds, and leaves no output folder from an earlier pass.
        Fixture f = makeFixture(0);
        if (field == "ImageDir")
            f.in.Settings.ImageDir = value;
        else if (field == "ThumbDir")
            f.in.Settings.ThumbDir = value;
        else
            f.in.Settings.Index = value;
        std::atomic<bool> stop{false};
        const TGalleryExportResult r = RunGalleryExport(f.in, stop);
        EXPECT_EQ(r.status, TGalleryExportResult::Status::Refused);
        EXPECT_TRUE(r.Message.contains(value));
        EXPECT_FALSE(QFileInfo::exists(f.out)) << "nothing is written";
        // "../x", seen from the output folder, is a folder x next to it. This catches a run that
        // creates the target before it refuses.
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(f.out).absolutePath() + "/x"));
    }
}

TEST(GalleryExport, AFolderLinkLeadingOutIsRefused)
{
    Fixture f = makeFixture(0);
    const QString elsewhere = TestUtil::freshDir("elsewhere");
    QDir().mkpath(f.out);
    // The link has the name of the fixture's image folder. "my img/" is harmless as text, so only
    // resolving it on disk shows that it leads out. The output folder is made first because a link
    // needs an existing parent.
    ASSERT_TRUE(QFile::link(elsewhere, f.out + "/my img"));
    std::atomic<bool> stop{false};
    const TGalleryExportResult r = RunGalleryExport(f.in, stop);
    EXPECT_EQ(r.status, TGalleryExportResult::Status::Refused);
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(r.IndexFile));
}

TEST(GalleryExport, ThumbnailsFitTheBoxAndAreNeverEnlarged)
{
    // The smaller of the two ratios is used: 150/1000 = 0.15 against 150/500 = 0.3, so 1000 x 500
    // becomes 150 x 75. An image already inside the box keeps its size, and without proportions
    // the result is the box itself.
    EXPECT_EQ(GalleryThumbSize({1000, 500}, {150, 150}, true), QSize(150, 75));
    EXPECT_EQ(GalleryThumbSize({1000, 100}, {150, 150}, true), QSize(150, 15));
    EXPECT_EQ(GalleryThumbSize({50, 40}, {150, 150}, true), QSize(50, 40));
    EXPECT_EQ(GalleryThumbSize({50, 40}, {150, 150}, false), QSize(150, 150));

    const QString root = TestUtil::freshDir("tn");
    TGalleryExportInput in;
    in.Settings.Output = root + "/out";
    // Covers an upper case suffix and WebP: both thumbnails below keep the suffix of their source,
    // unlike the GIF, whose thumbnail is a PNG.
    in.Rows << TGalleryRow{makeImage(root + "/big.jpg", 1000, 500), "b"} << TGalleryRow{makeImage(root + "/small.PNG", 50, 40), "s"}
            << TGalleryRow{makeImage(root + "/p.webp", 300, 300), "w"};
    std::atomic<bool> stop{false};
    ASSERT_TRUE(RunGalleryExport(in, stop).ok());
    EXPECT_EQ(QImageReader(root + "/out/img/tb/tn_big.jpg").size(), QSize(150, 75));
    EXPECT_EQ(QImageReader(root + "/out/img/tb/tn_small.PNG").size(), QSize(50, 40));
    EXPECT_EQ(QImageReader(root + "/out/img/tb/tn_p.webp").size(), QSize(150, 150));

    // The second run writes into the same folder. Finding the new sizes under the old names shows
    // that thumbnails of an earlier run are replaced, not kept and not numbered.
    in.Settings.Prop = false;
    ASSERT_TRUE(RunGalleryExport(in, stop).ok());
    EXPECT_EQ(QImageReader(root + "/out/img/tb/tn_big.jpg").size(), QSize(150, 150));
    EXPECT_EQ(QImageReader(root + "/out/img/tb/tn_small.PNG").size(), QSize(150, 150));

    // Size analysis: no thumbnails; the page shows the picture fitted into the box, enlarged too.
    in.Settings.GenerateThumbs = false;
    in.Settings.Prop = true;
    ASSERT_TRUE(RunGalleryExport(in, stop).ok());
    const QString html = readText(root + "/out/index.html");
    // 50 x 40 fits the box by the factor min(150/50, 150/40) = 3, which gives 150 x 120. The link
    // leads to the picture itself, as there is no thumbnail to show.
    EXPECT_TRUE(html.contains("<img src=\"img/small.PNG\" border=\"0\" width=\"150px\" height=\"120px\">"));
}

// Many images on all cores: log lines and cells in list order, rows broken after Rows images.
TEST(GalleryExport, LogAndPageFollowListOrder)
{
    const QString root = TestUtil::freshDir("order");
    TGalleryExportInput in;
    in.Settings.Output = root + "/out";
    in.Settings.Rows = 5;
    in.Threads = 4;
    // Widths run from 200 to 440 in steps of 40, so the workers have unequal amounts to do and may
    // finish out of list order.
    for (int i = 0; i < 24; ++i)
        in.Rows << TGalleryRow{makeImage(root + QString("/p%1.png").arg(i, 2, 10, QChar('0')), 200 + 40 * (i % 7), 120), QString("cap %1").arg(i)};
    std::atomic<bool> stop{false};
    QStringList streamed;
    QList<int> progress;
    // Both callbacks append to lists without a lock, so the test depends on the export calling
    // them one at a time, even with four worker threads.
    const TGalleryExportResult r = RunGalleryExport(in, stop, {[&](const QString& l) { streamed << l; },
                                                              [&](int done, int) { progress << done; }});
    ASSERT_EQ(r.status, TGalleryExportResult::Status::Finished);
    EXPECT_EQ(streamed, r.Log);
    QStringList done;
    for (const QString& l : r.Log)
        if (l.startsWith("Image : ["))
            done << l;
    ASSERT_EQ(done.size(), 24);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(done[i], QString("Image : [%1 of [24] done!").arg(i + 1));
    // A new row starts after images 5, 10, 15 and 20, which makes 4 breaks for 5 rows.
    EXPECT_EQ(r.Log.count("New Row!"), 4);
    EXPECT_EQ(progress.size(), 24);
    EXPECT_EQ(progress.last(), 24);
    const QString html = readText(root + "/out/index.html");
    int at = 0;
    for (int i = 0; i < 24; ++i) {
        // The search goes on from the previous hit, so a caption placed too early is not found;
        // indexOf then gives -1 and the assertion fails. The "<BR>" keeps "cap 1" from matching
        // "cap 10".
        const int next = html.indexOf(QString("cap %1<BR>").arg(i), at);
        ASSERT_GT(next, at) << "caption " << i << " out of order";
        at = next;
    }
    EXPECT_EQ(html.count("\t<TR>"), 5) << "rows of 5, 5, 5, 5, 4";
    EXPECT_EQ(unbalanced(html), QString());
}

TEST(GalleryExport, StopEndsTheLoopButStillWritesThePage)
{
    const QString root = TestUtil::freshDir("stop");
    TGalleryExportInput in;
    in.Settings.Output = root + "/out";
    in.Settings.Type = int(GalleryType::ShadowedList);
    in.Threads = 2;
    for (int i = 0; i < 12; ++i)
        in.Rows << TGalleryRow{makeImage(root + QString("/s%1.png").arg(i), 64, 64), QString("s%1").arg(i)};
    std::atomic<bool> stop{false};
    // Stop is set from inside the progress call for the third image. Handled must then be exactly
    // 3, even if the other thread has begun on a later image.
    const TGalleryExportResult r = RunGalleryExport(in, stop, {{}, [&](int done, int) {
                                                                   if (done == 3)
                                                                       stop = true;
                                                               }});
    EXPECT_EQ(r.status, TGalleryExportResult::Status::Stopped);
    EXPECT_EQ(r.Handled, 3);
    EXPECT_TRUE(r.Log.contains("Aborted Processing!"));
    const QString html = readText(root + "/out/index.html");
    // Captions count from 0, so s2 is the third image and the last on the page. The image count in
    // the page is still the length of the list, 12.
    EXPECT_TRUE(html.contains("s2<BR>"));
    EXPECT_FALSE(html.contains("s3<BR>"));
    EXPECT_TRUE(html.contains("Image Count : 12"));
    EXPECT_TRUE(html.trimmed().endsWith("</HTML>"));
}

TEST(GalleryExport, AnExistingIndexPageGoesToTheTrash)
{
    const QString root = TestUtil::freshDir("trash");
    TGalleryExportInput in;
    in.Settings.Output = root + "/out";
    in.Rows << TGalleryRow{makeImage(root + "/a.png", 20, 20), "a"};
    TestUtil::writeFile(root + "/out/index.html", "old page");
    std::atomic<bool> stop{false};
    ASSERT_TRUE(RunGalleryExport(in, stop).ok());
    EXPECT_NE(TestUtil::readFile(root + "/out/index.html"), "old page");
    bool trashed = false;
    // Hidden entries are included because a trash folder can lie below a hidden one. The name
    // pattern allows for renaming in the trash, so the content decides. next() has to run first in
    // the condition, since filePath() refers to the entry it moved to.
    for (QDirIterator it(TestUtil::testHome(), {"index*.html"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        if (it.next().contains("Trash") && TestUtil::readFile(it.filePath()) == "old page")
            trashed = true;
    EXPECT_TRUE(trashed);
}

TEST(GalleryExport, FullDiskFailsWithoutLeavingPartialFiles)
{
    TestUtil::SmallDisk disk(256 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << "cannot mount a small disk here";
    // The sources lie outside the small disk, so writing them takes none of its space and only the
    // export runs out.
    const QString root = TestUtil::freshDir("full");
    TGalleryExportInput in;
    in.Settings.Output = disk.path() + "/site";
    for (int i = 0; i < 6; ++i)
        in.Rows << TGalleryRow{makeImage(root + QString("/f%1.png").arg(i), 300, 300), "f"};
    // The site folder is made before the disk is filled, so creating it cannot be the step that
    // fails.
    QDir().mkpath(disk.path() + "/site");
    disk.leaveFree(2 * 1024);
    std::atomic<bool> stop{false};
    const TGalleryExportResult r = RunGalleryExport(in, stop);
    EXPECT_EQ(r.status, TGalleryExportResult::Status::Failed);
    EXPECT_EQ(r.Write, WriteStatus::DiskFull) << r.Message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(disk.path() + "/site/index.html"));
    EXPECT_TRUE(std::any_of(r.Log.begin(), r.Log.end(), [](const QString& l) { return l.startsWith("Failed to copy ["); }));
    // Files finished before the disk filled up may stay, so the folder need not be empty, but
    // whatever is there must open as an image. The Hidden filter is needed to see the ".gallery-"
    // names, which start with a dot.
    for (QDirIterator it(disk.path() + "/site", QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        EXPECT_FALSE(file.contains(".gallery-")) << "leftover " << file.toStdString();
        QImageReader reader(file);
        EXPECT_TRUE(reader.canRead()) << "incomplete " << file.toStdString();
    }
}

// A gallery written into the photos' own folder never writes over a photo of the run.
TEST(GalleryExport, NoOutputLandsOnASourceFile)
{
    const QString root = TestUtil::freshDir("insrc");
    const QString here = makeImage(root + "/photos/a.jpg", 300, 100, Qt::red);
    const QString other = makeImage(root + "/other/a.jpg", 100, 300, Qt::blue);
    const QString thumbLike = makeImage(root + "/photos/tn_b.png", 40, 40, Qt::green);
    const QString b = makeImage(root + "/other/b.png", 400, 400, Qt::yellow);
    const QByteArray hereBytes = TestUtil::readFile(here), thumbBytes = TestUtil::readFile(thumbLike);
    TGalleryExportInput in;
    in.Settings.Output = root + "/photos";
    // With both folder names cleared, copies and thumbnails go straight into the output folder,
    // which here is also where two of the sources are.
    in.Settings.ImageDir.clear();
    in.Settings.ThumbDir.clear();
    in.Settings.TNWidth = in.Settings.TNHeight = 50;
    in.Threads = 4;
    // The order matters: "other" comes first and would take the name a.jpg, which belongs to the
    // source of the next row. Names must therefore be checked against the sources of the whole
    // list, not just the rows handled so far.
    in.Rows << TGalleryRow{other, "other"} << TGalleryRow{here, "here"} << TGalleryRow{b, "b"} << TGalleryRow{thumbLike, "t"};
    std::atomic<bool> stop{false};
    const TGalleryExportResult r = RunGalleryExport(in, stop);
    ASSERT_EQ(r.status, TGalleryExportResult::Status::Finished) << r.Message.toStdString();
    EXPECT_EQ(TestUtil::readFile(here), hereBytes);
    EXPECT_EQ(TestUtil::readFile(thumbLike), thumbBytes);
    EXPECT_EQ(QImage(root + "/photos/a (2).jpg").size(), QSize(100, 300)) << "the other a.jpg takes another name";
    // The thumbnail of b.png would be called tn_b.png, which is a source photo in the same folder,
    // so it is numbered as well. 400 x 400 in a box of 50 gives 50 x 50.
    EXPECT_EQ(QImage(root + "/photos/tn_b (2).png").size(), QSize(50, 50));
    checkPage(r.IndexFile, root + "/photos");
}
