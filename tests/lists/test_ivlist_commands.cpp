#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <archive.h>
#include <archive_entry.h>

#include "TestServices.h"
#include "TestUtil.h"
#include "foundation/uListFiles.h"
#include "IVListWait.h"
#include "lists/uFrameIVList.h"

using TestUtil::freshDir;
using TestUtil::readFile;
using TestUtil::writeFile;

namespace {
QString writePng(const QString& path, QColor c = Qt::red)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(6, 4, QImage::Format_RGB32);
    img.fill(c);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
}

// A JPEG whose comment (COM marker) holds the text.
QString writeJpegWithComment(const QString& path, const QByteArray& comment)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::blue);
    EXPECT_TRUE(img.save(path, "JPEG"));
    QByteArray bytes = readFile(path);
    QByteArray marker("\xFF\xFE", 2);
    const int len = int(comment.size()) + 2;
    marker += char(len >> 8);
    marker += char(len & 0xFF);
    marker += comment;
    bytes.insert(2, marker);
    writeFile(path, bytes);
    return path;
}

QStringList zipEntries(const QString& zip)
{
    QStringList names;
    archive* a = archive_read_new();
    archive_read_support_format_all(a);
    if (archive_read_open_filename(a, zip.toLocal8Bit().constData(), 10240) == ARCHIVE_OK) {
        archive_entry* e;
        while (archive_read_next_header(a, &e) == ARCHIVE_OK)
            names << QString::fromUtf8(archive_entry_pathname(e));
    }
    archive_read_free(a);
    return names;
}

class IVListCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = freshDir("ivlcmd");
        services.AskAnswer = [](const QString&) { return 6; };
    }
    std::unique_ptr<TframeIVList> listOf(const QStringList& files)
    {
        auto f = std::make_unique<TframeIVList>(services);
        f->resize(900, 600);
        f->show();
        f->LoadFromList(files);
        f->btnView_ListClick();
        WaitIdle(*f);
        return f;
    }
    TTestServices services;
    QString dir;
};
}

// Two files of one name from two folders moved into one folder: both arrive, neither
// replaces the other, and the entries follow them.
TEST_F(IVListCommands, MoveSameNamedFilesFromTwoFoldersKeepsBoth)
{
    const QString a = writePng(dir + "/one/pic.png", Qt::red);
    const QString b = writePng(dir + "/two/pic.png", Qt::green);
    const QString target = dir + "/target";
    auto f = listOf({a, b});
    f->SelectEntries({a, b});
    services.FolderAnswer = [&](const QString&, const QString&) { return target; };
    services.AskAnswer = [](const QString&) { return 7; };  // no overwriting
    f->actFileOpMoveExecute();
    const QStringList entries = f->Doc.Entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(QFileInfo(entries[0]).absolutePath(), target);
    EXPECT_EQ(QFileInfo(entries[1]).absolutePath(), target);
    EXPECT_NE(entries[0], entries[1]);
    EXPECT_EQ(QImage(entries[0]).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(QImage(entries[1]).pixelColor(0, 0), QColor(Qt::green));
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_TRUE(f->Modified());
}

// Moving files into the folder they are in leaves them and their entries alone.
TEST_F(IVListCommands, MoveIntoTheSameFolderTouchesNothing)
{
    const QString a = writePng(dir + "/same/a.png");
    const QByteArray before = readFile(a);
    auto f = listOf({a});
    f->SelectEntries({a});
    services.FolderAnswer = [&](const QString&, const QString&) { return dir + "/same"; };
    f->actFileOpMoveExecute();
    EXPECT_EQ(readFile(a), before);
    EXPECT_EQ(f->Doc.Entries(), QStringList{a});
    EXPECT_FALSE(f->Modified());
}

// A zip of same-named files holds both under unique names.
TEST_F(IVListCommands, ZipOfSameNamedFilesKeepsBoth)
{
    const QString a = writePng(dir + "/one/pic.png");
    const QString b = writePng(dir + "/two/pic.png", Qt::green);
    auto f = listOf({a, b});
    f->SelectEntries({a, b});
    const QString zip = dir + "/out/all.zip";
    QDir().mkpath(dir + "/out");
    services.SaveFileAnswer = [&](const QString&, const QString&, const QString&) { return zip; };
    f->actFileOpZipExecute();
    const QStringList names = zipEntries(zip);
    EXPECT_EQ(names.size(), 2) << names.join(", ").toStdString();
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 2);
    EXPECT_EQ(services.Informations.size(), 1);
}

// A template that expands to "../../x" (from the picture's comment) renames inside the file's
// own folder; nothing lands above it.
TEST_F(IVListCommands, RenameByTemplateStaysInTheFolder)
{
    const QString jpg = writeJpegWithComment(dir + "/deep/er/photo.jpg", "../../x");
    auto f = listOf({jpg});
    f->SelectEntries({jpg});
    f->EditMask = [](const QString&) { return QStringLiteral("{exifcomment}"); };
    f->actFileOpRenameExecute();
    ASSERT_EQ(f->Doc.Count(), 1);
    const QString now = f->Doc.Entries().first();
    EXPECT_TRUE(now.startsWith(dir + "/deep/er/")) << now.toStdString();
    EXPECT_TRUE(QFileInfo::exists(now));
    EXPECT_FALSE(QFileInfo::exists(dir + "/x.jpg"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/deep/x.jpg"));
}

// Insert from a category resolves the category's relative entries against its folder.
TEST_F(IVListCommands, InsertFromCategoryResolvesRelativeEntries)
{
    const QString cats = dir + "/cats";
    services.Options.Dirs.CategoriesDir = cats;
    services.Options.CategoryFile = dir + "/Categories.lst";
    const QString a = writePng(dir + "/pics/a.png");
    const QString b = writePng(dir + "/pics/b.png");
    writeFile(cats + "/Nice.ivList", "../pics/a.png\r\n../pics/b.png\r\n");
    writeFile(services.Options.CategoryFile, "Nice\r\n");
    auto f = listOf({a});
    f->PickCategory = [](const QStringList& names) { return names.value(0); };
    f->actCatInsertExecute();
    EXPECT_EQ(f->Doc.Entries(), (QStringList{a, b}));
    EXPECT_TRUE(f->Modified());
}

// Replace Path Part changes the leading part of each selected path only.
TEST_F(IVListCommands, ReplacePathPartChangesOnlyThePrefix)
{
    const QString p = dir + "/old/pics/old/a.png";
    const QString q = dir + "/elsewhere/old/b.png";
    auto f = listOf({p, q});
    f->SelectEntries({p, q});
    QStringList prompts;
    f->InputText = [&](const QString&, const QString& prompt, const QString& def) {
        prompts << prompt;
        return prompts.size() == 1 ? dir + "/old/" : dir + "/new/";
    };
    f->actSelectionReplacePathPartExecute();
    EXPECT_EQ(f->Doc.Entries(), (QStringList{dir + "/new/pics/old/a.png", q}));
    EXPECT_TRUE(f->Modified());
}

// A failed trash is reported; the file and its entry stay, and nothing is deleted for good
// without its own question.
TEST_F(IVListCommands, FailedTrashKeepsFileAndEntry)
{
    const QString a = writePng(dir + "/t/a.png");
    auto f = listOf({a});
    f->SelectEntries({a});
    TestUtil::TrashRefuses refuse;
    QStringList asked;
    services.AskAnswer = [&](const QString& q) {
        asked << q;
        return asked.size() == 1 ? 6 : 7;  // yes to the delete, no to deleting for good
    };
    f->actFileOpDeleteExecute();
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_EQ(f->Doc.Entries(), QStringList{a});
    EXPECT_EQ(services.Warnings.size(), 1);
    EXPECT_EQ(asked.size(), 2) << "deleting for good has its own question";
}

// Selection and clipboard: names joined by a line feed; crop keeps the selection only.
TEST_F(IVListCommands, SelectionClipboardAndCrop)
{
    const QString a = writePng(dir + "/s/a.png"), b = writePng(dir + "/s/b.png"), c = writePng(dir + "/s/c.png");
    const QString gone = dir + "/s/gone.png";
    auto f = listOf({a, b, c, gone});
    f->actSelectByMissingExecute();
    EXPECT_EQ(f->GetSelectedFiles(), QStringList{gone});
    f->actSelectInvertExecute();
    EXPECT_EQ(f->GetSelectedFiles(), (QStringList{a, b, c}));
    f->actEditCopyFilenameExecute();
    EXPECT_EQ(QApplication::clipboard()->text(), a + "\n" + b + "\n" + c);
    f->AskSelectBy = [] { return std::make_optional(std::make_pair(QStringLiteral("B.PNG"), false)); };
    f->actSelectBySearchExecute();
    EXPECT_EQ(f->GetSelectedFiles(), QStringList{b});
    f->actSelectionCropToExecute();
    EXPECT_EQ(f->Doc.Entries(), QStringList{b});
    EXPECT_TRUE(f->Modified());
}

// Find on Drives: a missing file found at the same place on another mounted disk.
TEST_F(IVListCommands, FindOnDrivesFollowsAMovedDisk)
{
    const QString there = writePng(dir + "/otherdisk/Pics/a.png");
    const QString lost = "/media/someone/OLDDISK/Pics/a.png";
    auto f = listOf({lost});
    f->SelectEntries({lost});
    f->MountRoots = [&] { return QStringList{dir + "/nothing/", dir + "/otherdisk/"}; };
    f->actSelectionFindOnDrivesExecute();
    EXPECT_EQ(f->Doc.Entries(), QStringList{there});
}

// Send To a recent folder that already holds one of the files, answered No to overwriting:
// that file is skipped, the other copied, and the warning gives the counts.
TEST_F(IVListCommands, SendToCopyNeverOverwritesSilently)
{
    const QString a = writePng(dir + "/src/a.png", Qt::red), b = writePng(dir + "/src/b.png", Qt::green);
    const QString target = dir + "/dest";
    const QString old = writePng(target + "/a.png", Qt::blue);
    auto f = listOf({a, b});
    f->SelectEntries({a, b});
    services.AskAnswer = [](const QString&) { return 7; };
    f->SendSelectionTo(target, false);
    EXPECT_EQ(QImage(old).pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_TRUE(QFileInfo::exists(target + "/b.png"));
    ASSERT_EQ(services.Warnings.size(), 1);
    EXPECT_TRUE(services.Warnings[0].contains("File Skipped: 1")) << services.Warnings[0].toStdString();
    EXPECT_EQ(f->Doc.Entries(), (QStringList{a, b})) << "a copy leaves the list alone";
    EXPECT_FALSE(f->Modified());
}
