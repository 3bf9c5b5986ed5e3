// The viewer's document on its own, without a frame: asynchronous loads, failures with their
// reason, late results for a file no longer shown, undo and the modified flag, the first
// picture at the view's size and the neighbours decoded ahead.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QSignalSpy>
#include <QThread>

#include <atomic>

#include "TestUtil.h"
#include "ViewerWait.h"
#include "browse/uImageViewerDoc.h"

namespace {

QImage filled(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// Lets every decode end and delivers what it sent.
void settle()
{
    ASSERT_TRUE(TImageViewerDoc::WaitForDecoders());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
}

}  // namespace

TEST(ViewerDoc, LoadsOrFailsWithTheReasonAndKeepsTheFileName)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("vdoc-load"));
    const QString good = dir + "/good.png";
    ASSERT_TRUE(filled(30, 20, qRgb(9, 8, 7)).save(good));
    const struct {
        QString path;
        bool ok;
        QString reason;
    } cases[] = {
        {good, true, {}},
        {TestUtil::writeFile(dir + "/empty.jpg", {}), false, "The file is empty"},
        {TestUtil::writeFile(dir + "/words.png", "plain words\n"), false, "Not a picture"},
    };
    TImageViewerDoc doc;
    doc.SetPreloading(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QSignalSpy loaded(&doc, &TImageViewerDoc::loaded), failed(&doc, &TImageViewerDoc::failed);
        doc.Open(c.path);
        EXPECT_EQ(doc.FileName(), c.path) << "the name is taken at once";
        ASSERT_TRUE(WaitForLoaded(doc));
        EXPECT_EQ(loaded.count(), c.ok ? 1 : 0);
        ASSERT_EQ(failed.count(), c.ok ? 0 : 1);
        EXPECT_EQ(doc.State(), c.ok ? ViewerLoadState::Loaded : ViewerLoadState::Failed);
        EXPECT_EQ(doc.Bitmap().isNull(), !c.ok) << "a failed file never shows the previous picture";
        if (c.ok) {
            EXPECT_EQ(doc.Bitmap().size(), QSize(30, 20));
            EXPECT_TRUE(doc.LoadError().isEmpty());
        } else {
            EXPECT_TRUE(doc.LoadError().startsWith(c.reason)) << doc.LoadError().toStdString();
            EXPECT_EQ(failed.at(0).at(0).toString(), doc.LoadError());
        }
    }
}

// A file opened while another still decodes wins, whichever decode ends first; the older
// file's picture (full or first) never reaches the document.
TEST(ViewerDoc, ALateResultForAPreviousFileIsDropped)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("vdoc-late"));
    const QString big = dir + "/big.jpg", small = dir + "/small.png";
    ASSERT_TRUE(filled(4000, 3000, qRgb(200, 10, 10)).save(big, "JPEG", 90));
    ASSERT_TRUE(filled(5, 4, qRgb(1, 2, 3)).save(small));
    for (const QString& second : {small, big}) {
        TImageViewerDoc doc;
        doc.SetPreloading(false);
        QSignalSpy loaded(&doc, &TImageViewerDoc::loaded), preview(&doc, &TImageViewerDoc::previewReady);
        const QString first = second == small ? big : small;
        doc.Open(first, QSize(200, 150));
        doc.Open(second, QSize(200, 150));
        ASSERT_TRUE(WaitForLoaded(doc));
        settle();
        EXPECT_EQ(doc.FileName(), second);
        EXPECT_EQ(loaded.count(), 1) << "only the file asked for last answers";
        EXPECT_EQ(doc.Bitmap().size(), second == small ? QSize(5, 4) : QSize(4000, 3000));
        EXPECT_EQ(preview.count(), second == big ? 1 : 0);
    }
}

TEST(ViewerDoc, ALargeJpegArrivesFirstAtTheViewSizeThenWhole)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("vdoc-preview"));
    const QString big = dir + "/big.jpg";
    ASSERT_TRUE(filled(4000, 3000, qRgb(10, 200, 10)).save(big, "JPEG", 90));
    TImageViewerDoc doc;
    doc.SetPreloading(false);
    QStringList order;
    QSize previewSize, fullSize;
    QObject::connect(&doc, &TImageViewerDoc::previewReady, [&] {
        order << "preview";
        previewSize = doc.Preview().size();
        fullSize = doc.PictureSize();
        EXPECT_TRUE(doc.Bitmap().isNull()) << "the first picture is no picture to edit";
        EXPECT_FALSE(doc.CanEdit());
    });
    QObject::connect(&doc, &TImageViewerDoc::loaded, [&] { order << "loaded"; });
    doc.Open(big, QSize(400, 300));
    ASSERT_TRUE(WaitForLoaded(doc));
    EXPECT_EQ(order, (QStringList{"preview", "loaded"}));
    EXPECT_LE(previewSize.width(), 400);
    EXPECT_LE(previewSize.height(), 300);
    EXPECT_GE(previewSize.width(), 390);
    EXPECT_EQ(fullSize, QSize(4000, 3000));
    EXPECT_EQ(doc.Bitmap().size(), QSize(4000, 3000));
    EXPECT_TRUE(doc.Preview().isNull()) << "the first picture is freed";
}

TEST(ViewerDoc, UndoIsOneLevelAndModifiedFollowsEditsLoadsAndSaves)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("vdoc-undo"));
    const QString a = dir + "/a.png", b = dir + "/b.png";
    ASSERT_TRUE(filled(4, 4, qRgb(1, 1, 1)).save(a));
    ASSERT_TRUE(filled(6, 6, qRgb(2, 2, 2)).save(b));
    TImageViewerDoc doc;
    QSignalSpy modified(&doc, &TImageViewerDoc::modifiedChanged), changed(&doc, &TImageViewerDoc::changed);
    doc.Open(a);
    ASSERT_TRUE(WaitForLoaded(doc));
    EXPECT_FALSE(doc.CanUndo());
    doc.ApplyEdit(filled(2, 2, qRgb(3, 3, 3)));
    doc.ApplyEdit(filled(1, 1, qRgb(4, 4, 4)));
    EXPECT_TRUE(doc.Modified());
    ASSERT_EQ(modified.count(), 1);
    EXPECT_TRUE(modified.at(0).at(0).toBool());
    EXPECT_EQ(changed.count(), 2);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Bitmap().size(), QSize(2, 2));
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Bitmap().size(), QSize(2, 2)) << "one level: a second undo gives the same picture";
    ASSERT_TRUE(doc.SaveTo(a).ok());
    EXPECT_FALSE(doc.Modified());
    doc.ApplyEdit(filled(3, 3, qRgb(5, 5, 5)));
    doc.Open(b);
    EXPECT_FALSE(doc.Modified()) << "a load clears the flag";
    EXPECT_FALSE(doc.CanUndo()) << "and empties the undo copy";
    ASSERT_TRUE(WaitForLoaded(doc));
    EXPECT_EQ(doc.Bitmap().size(), QSize(6, 6));
    doc.Open(a);
    ASSERT_TRUE(WaitForLoaded(doc));
    EXPECT_EQ(doc.Bitmap().size(), QSize(2, 2)) << "the saved edit, not a picture kept from before the save";
}

// Stepping through a folder takes the neighbours decoded ahead; a neighbour changed on disk
// after it was decoded is read again.
TEST(ViewerDoc, NeighboursAreDecodedAheadAtMostTwoAndRereadWhenChanged)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("vdoc-ahead"));
    QStringList files;
    for (int i = 0; i < 5; ++i) {
        files << dir + QStringLiteral("/p%1.png").arg(i);
        ASSERT_TRUE(filled(3 + i, 3, qRgb(i, i, i)).save(files.last()));
    }
    TImageViewerDoc doc;
    doc.Open(files[2]);
    ASSERT_TRUE(WaitForLoaded(doc));
    settle();
    EXPECT_EQ(doc.PreloadedCount(), 2);
    doc.Open(files[3]);
    EXPECT_EQ(doc.State(), ViewerLoadState::Loaded) << "a neighbour decoded ahead shows at once";
    EXPECT_EQ(doc.Bitmap().size(), QSize(6, 3));
    settle();
    EXPECT_EQ(doc.PreloadedCount(), 2) << "p2 and p4, nothing else";
    doc.Open(files[2]);
    EXPECT_EQ(doc.State(), ViewerLoadState::Loaded) << "the picture just left is kept as a neighbour";
    EXPECT_EQ(doc.Bitmap().size(), QSize(5, 3));
    settle();
    // p1 was decoded ahead; replace it on disk (another size, so the stamp changes).
    ASSERT_TRUE(filled(40, 30, qRgb(9, 9, 9)).save(files[1]));
    doc.Open(files[1]);
    ASSERT_TRUE(WaitForLoaded(doc));
    EXPECT_EQ(doc.Bitmap().size(), QSize(40, 30));
    settle();
    EXPECT_LE(doc.PreloadedCount(), 2);
}

// A large picture comes with a stand-in at about the view's size, made on a worker, for views
// to draw while they make their smooth copy: from the first picture of an open, and from the
// worker of a picture decoded ahead. It belongs to the picture: an edit takes it away, and a
// small picture has none.
TEST(ViewerDoc, ALargePictureComesWithAStandInAtTheViewSize)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("vdoc-standin"));
    const QString a = dir + "/a.jpg", b = dir + "/b.png", small = dir + "/c.png";
    ASSERT_TRUE(filled(3000, 2000, qRgb(10, 200, 10)).save(a, "JPEG", 90));
    ASSERT_TRUE(filled(2400, 1600, qRgb(200, 10, 10)).save(b));
    ASSERT_TRUE(filled(300, 200, qRgb(10, 10, 200)).save(small));
    const QSize view(400, 300);
    const auto fitsView = [&](const QImage& img) {
        return !img.isNull() && img.width() <= view.width() && img.height() <= view.height()
            && (img.width() >= view.width() - 10 || img.height() >= view.height() - 10);
    };
    TImageViewerDoc doc;
    doc.Open(a, view);
    ASSERT_TRUE(WaitForLoaded(doc));
    ASSERT_EQ(doc.Bitmap().size(), QSize(3000, 2000));
    EXPECT_TRUE(fitsView(doc.StandIn())) << "the first picture stays as the stand-in";
    EXPECT_EQ(doc.StandIn().pixel(10, 10), doc.Bitmap().pixel(10, 10));
    settle();
    ASSERT_EQ(doc.PreloadedCount(), 2);
    doc.Open(b, view);
    ASSERT_EQ(doc.State(), ViewerLoadState::Loaded) << "decoded ahead";
    EXPECT_TRUE(fitsView(doc.StandIn())) << "the worker that decoded ahead made one too";
    EXPECT_EQ(doc.StandIn().pixel(5, 5), qRgb(200, 10, 10));
    doc.ApplyEdit(filled(2400, 1600, qRgb(1, 2, 3)));
    EXPECT_TRUE(doc.StandIn().isNull()) << "a stand-in of the picture before the edit";
    ASSERT_TRUE(doc.Undo());
    doc.Open(small, view);
    ASSERT_TRUE(WaitForLoaded(doc));
    EXPECT_TRUE(doc.StandIn().isNull()) << "a picture no larger than the view needs none";
}

// Freeing a large picture holds the thread that does it for milliseconds: the pictures the
// document lets go of (an undo copy replaced, the picture left for another file, the document
// closed) are freed on a worker, never on the GUI thread.
TEST(ViewerDoc, LargePicturesLetGoOfAreFreedOffTheGuiThread)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("vdoc-free"));
    const QString small = dir + "/a.png";
    ASSERT_TRUE(filled(4, 4, qRgb(1, 1, 1)).save(small));
    struct Freed {
        std::atomic<int> count = 0;
        std::atomic<bool> onGuiThread = false;
    };
    static Freed freed;
    const auto bigPicture = [] {
        const int w = 1400, h = 1000;
        auto* pixels = new uchar[size_t(w) * h * 4]();
        return QImage(pixels, w, h, w * 4, QImage::Format_RGB32, [](void* p) {
            delete[] static_cast<uchar*>(p);
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                freed.onGuiThread = true;
            ++freed.count;
        }, pixels);
    };
    const auto waitFreed = [](int n) {
        for (int i = 0; i < 2000 && freed.count < n; ++i)
            QThread::msleep(1);
        return freed.count.load();
    };
    {
        TImageViewerDoc doc;
        doc.Open(small);
        ASSERT_TRUE(WaitForLoaded(doc));
        doc.ApplyEdit(bigPicture());
        doc.ApplyEdit(bigPicture());
        doc.ApplyEdit(filled(4, 4, qRgb(2, 2, 2)));  // the first big picture, the undo copy, goes
        EXPECT_EQ(waitFreed(1), 1);
        doc.ApplyEdit(bigPicture());
        EXPECT_EQ(waitFreed(2), 2);  // the second one, now the undo copy, goes
        doc.Open(small);  // the edited picture goes with the file left
        EXPECT_EQ(waitFreed(3), 3);
        ASSERT_TRUE(WaitForLoaded(doc));
        doc.ApplyEdit(bigPicture());
    }  // and what the document holds when it is closed
    EXPECT_EQ(waitFreed(4), 4);
    QThread::msleep(50);
    EXPECT_EQ(freed.count.load(), 4);
    EXPECT_FALSE(freed.onGuiThread.load()) << "a large picture was freed on the GUI thread";
}
