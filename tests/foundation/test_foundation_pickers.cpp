// The foundation's dialogs ask for files and folders through the host handed to them: the
// picker carries the dialog's title, the answer is used, a cancel changes nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>

#include "DialogDriver.h"
#include "TestPickerHost.h"
#include "TestUtil.h"
#include "uDLGWallpaper.h"
#include "uListManager.h"

// Runs AddEntry twice in each mode. The first call finds no queued answer, which the fake host
// treats as a cancel, and must leave the list empty; the second gets the answer.
TEST(FoundationPickers, ListManagerAddsTheChosenEntries)
{
    const QString dir = TestUtil::freshDir();
    const QString a = TestUtil::writeFile(dir + "/a.png", "a");
    const QString b = TestUtil::writeFile(dir + "/b.png", "b");
    // Answer is what the picker returns, Entries what the dialog must then list, and Call the text
    // the host records for the request.
    struct Case {
        TfrmDLGListManager::Mode Mode;
        QStringList Answer, Entries;
        QString Call;
    };
    const Case cases[] = {
        {TfrmDLGListManager::FileList, {a, b}, {a, b}, "open many: Add Entry..."},
        {TfrmDLGListManager::FolderList, {dir}, {dir + "/"}, "folder: Add Entry..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Call.toStdString());
        // A new host for each case keeps Calls limited to the two requests made here.
        TPickerHost host;
        TfrmDLGListManager d(host, c.Mode, QStringLiteral("Known|*.png"));
        d.AddEntry();  // cancelled
        EXPECT_TRUE(d.Entries().isEmpty());
        host.Answers << c.Answer;
        d.AddEntry();
        EXPECT_EQ(d.Entries(), c.Entries);
        // A cancelled request is recorded too, hence the same text twice.
        EXPECT_EQ(host.Calls, (QStringList{c.Call, c.Call}));
    }
}

TEST(FoundationPickers, WallpaperDialogBrowseShowsTheChosenPicture)
{
    const QString dir = TestUtil::freshDir();
    const QString first = dir + "/first.png";
    const QString chosen = dir + "/chosen.png";
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(first));
    ASSERT_TRUE(img.save(chosen));
    TPickerHost host;
    TfrmDLGWallpaper d(host);
    // A name already in the field lets the cancel below show that it is kept.
    d.feFilename->setText(first);

    d.btnBrowse->click();  // cancelled
    EXPECT_EQ(d.feFilename->text(), first);
    host.Answers << QStringList{chosen};
    d.btnBrowse->click();
    EXPECT_EQ(d.feFilename->text(), chosen);
    EXPECT_EQ(host.Calls, (QStringList{"open: Select Image to Set as Wallpaper", "open: Select Image to Set as Wallpaper"}));
}

// The standard save picker adds the default suffix to a name typed without one, and its
// overwrite question is about that file, the one the caller writes.
TEST(FoundationPickers, SavePickerAddsTheSuffixAndAsksAboutTheFileItNames)
{
    const QString dir = TestUtil::freshDir();
    TestUtil::writeFile(dir + "/taken.ivList", "keep");
    TDefaultHost host;
    // A null asked means that no overwrite question is expected. Otherwise it receives whether the
    // question named the file with its suffix.
    auto choose = [&](const QString& typed, bool* asked) {
        WhenModal<QFileDialog>([&, typed, asked](QFileDialog* d) {
            if (asked) {
                // Registered before accept is queued, since accepting an existing file is what
                // raises the question.
                WhenModal<QMessageBox>([d, asked](QMessageBox* box) {
                    *asked = box->text().contains("taken.ivList");
                    // Answering No leaves the file dialog open, so a queued reject ends it once
                    // the message box has gone.
                    box->button(QMessageBox::No)->click();
                    QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
                });
            }
            d->selectFile(typed);
            // Queued so that this handler has returned before accept runs and possibly opens the
            // message box.
            QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
        });
        return host.ChooseSaveFile("Export", "IVList Files|*.ivList", dir + "/", true, "ivList");
    };
    EXPECT_EQ(choose("fresh", nullptr), dir + "/fresh.ivList");
    bool asked = false;
    // Typing "taken" must raise the question although only taken.ivList exists, so the suffix has
    // to be added before the check for an existing file.
    EXPECT_TRUE(choose("taken", &asked).isEmpty());  // declined: nothing chosen
    EXPECT_TRUE(asked);
    EXPECT_EQ(TestUtil::readFile(dir + "/taken.ivList"), QByteArray("keep"));
}
