// The gallery tab: opened, edited, saved and exported through the real main window, and the
// main window's new-gallery command.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTreeWidget>
#include <memory>

#include <QTest>

#include "TestServices.h"
#include "TestUtil.h"
#include "generators/uFrameSimpleHTMLGallery.h"
#include "generators/uSourceEditor.h"
#include "shell/uMain.h"
#include "shell/uPageKinds.h"
#include "shell/uToolsCommands.h"

namespace {
// Writes a single-colour picture of w by h pixels and returns the path it was given, so calls can
// be nested inside a file list. A failed write marks the test as failed, but the path is still
// returned and the test goes on.
QString makeImage(const QString& path, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkYellow);
    // QImage::save does not create folders, so the parent folder has to exist before the picture
    // is written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(img.save(path));
    return path;
}
}  // namespace

TEST(GalleryTab, OpensEditsSavesAndExportsInTheMainWindow)
{
    RegisterGalleryPages();
    const QString dir = TestUtil::freshDir("tab");
    // The blanks and the ampersand are deliberate: the exported copy must keep this name on disk,
    // while the link in the page must be percent-encoded, as "beach%20%26%20sea.png".
    const QString a = makeImage(dir + "/pics/beach & sea.png", 320, 200);
    const QString b = makeImage(dir + "/pics/b.png", 100, 300);
    const QString c = makeImage(dir + "/pics/c.png", 50, 50);
    const QString project = dir + "/holiday.vtGallery";
    {
        // The project lives only in this block, so whatever the tab shows later must have come
        // from the saved file and not from this object.
        TGalleryProject p;
        p.NewFile();
        TGallerySettings s = p.Settings();
        s.Output = dir + "/site";
        s.Title = "Holiday";
        p.SetSettings(s);
        p.AddFiles({a, b, c});
        ASSERT_TRUE(p.SaveToFile(project).ok());
    }
    // Declared before the window, which holds a pointer to it, so it is destroyed after the
    // window.
    TTestServices prompts;  // the window's questions (answered Yes) and messages
    prompts.AskAnswer = [](const QString&) { return TAnswer::Yes; };
    auto w = std::make_unique<TfrmMain>(nullptr, &prompts);
    QCoreApplication::processEvents();
    w->OpenPath(project);
    ASSERT_EQ(w->TabCount(), 1);
    auto* tab = qobject_cast<TframeSimpleHTMLGallery*>(w->ActivePage());
    // A null result means that the project opened as some other kind of page; the test stops here
    // because the lines below dereference tab.
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->PageKind(), PageKind::HTMLGallery);
    EXPECT_EQ(w->ActivePagePath(), project);
    EXPECT_EQ(tab->lvFiles->topLevelItemCount(), 3);
    EXPECT_EQ(tab->txtTitle->text(), "Holiday");
    EXPECT_FALSE(tab->Modified());

    // The window's select commands reach the contents page.
    tab->ShowPage(2);
    // Called directly after the page switch, so the test does not have to wait for a timer before
    // it triggers the window's commands.
    w->tmrUpdateTimer();
    w->Action("actSelectAll")->trigger();
    EXPECT_EQ(w->ActivePageSelection(), (QStringList{a, b, c}));
    w->Action("actSelectNone")->trigger();
    EXPECT_EQ(w->ActivePageItem(), QString());

    // Edits through the controls reach the document and mark the tab.
    tab->lvFiles->topLevelItem(1)->setSelected(true);
    // Stands in for the text prompt. The blanks around the answer check trimming: "  Tall one  "
    // must be stored as "Tall one" in row 1, the row selected just above.
    tab->AskText = [](const QString&, const QString&, const QString&) { return std::optional<QString>("  Tall one  "); };
    tab->actContentsEditCaptionExecute();
    EXPECT_EQ(tab->Document().Rows()[1].Caption, "Tall one");
    EXPECT_TRUE(tab->Caption().endsWith(" - *"));
    tab->ShowPage(4);
    // The style sheet is typed into the editor module's colouring editor.
    ASSERT_TRUE(tab->memStyle->Widget()->inherits("QsciScintilla")) << tab->memStyle->Limitation().toStdString();
    QTest::keyClicks(tab->memStyle->Widget(), "body { background: #eee; }");
    tab->txtTDClassName->setText("cell");
    // The document is read straight after typing, with no commit step between, so the edit must
    // already have reached the settings.
    EXPECT_EQ(tab->Document().Settings().Style, QStringList{"body { background: #eee; }"});
    w->Action("actTabsSaveAll")->trigger();
    EXPECT_FALSE(tab->Modified());
    EXPECT_FALSE(tab->Caption().contains("*"));
    // A second project object reads the file again, which shows that the caption and the class
    // reached the disk and not just the tab's memory.
    TGalleryProject back;
    ASSERT_TRUE(back.LoadFromFile(project).ok());
    EXPECT_EQ(back.Rows()[1].Caption, "Tall one");
    EXPECT_EQ(back.Settings().TDClass, "cell");

    // The run: log lines with their time, the question, the desktop opening the page.
    QStringList opened;
    // Records the target instead of handing it to the desktop. The lambda refers to the local
    // list, which is why the window is destroyed explicitly at the end, while the list still
    // exists.
    tab->OpenExternal = [&](const QString& t) { opened << t; };
    ASSERT_TRUE(tab->actExeExecute->isEnabled());
    // The spy is attached before the run starts, so the signal cannot be missed.
    QSignalSpy finished(tab, &TframeSimpleHTMLGallery::exportFinished);
    tab->actExeExecute->trigger();
    // The run goes on after trigger returns: until the finished signal arrives the window is busy,
    // and Execute and Stop have swapped their enabled states.
    EXPECT_TRUE(w->Busy());
    EXPECT_FALSE(tab->actExeExecute->isEnabled());
    EXPECT_TRUE(tab->actExeStop->isEnabled());
    // Waiting runs the event loop and gives up after 20 seconds; a signal sent before this call
    // would not count.
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_FALSE(w->Busy());
    EXPECT_EQ(tab->CurrentPage(), 6);
    EXPECT_EQ(opened, QStringList{dir + "/site/index.html"});
    EXPECT_TRUE(prompts.Questions.contains("View File?"));
    QStringList log;
    for (int i = 0; i < tab->lbLog->count(); ++i)
        log << tab->lbLog->item(i)->text();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.first().endsWith(" : Starting Export of Simple HTML Gallery"));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) { return l.endsWith(" : Finished Processing"); }));
    EXPECT_TRUE(QFileInfo(dir + "/site/my img").exists() == false);
    EXPECT_TRUE(QFileInfo(dir + "/site/img/beach & sea.png").isFile());
    EXPECT_TRUE(QString::fromUtf8(TestUtil::readFile(dir + "/site/index.html")).contains("img/beach%20%26%20sea.png"));

    w.reset();
}

TEST(GalleryTab, ExecuteNeedsAFileNameAndAnOutputFolder)
{
    TTestServices services;
    TframeSimpleHTMLGallery tab(services);
    tab.NewFile();
    tab.deOutput->setText(TestUtil::freshDir("out"));
    EXPECT_FALSE(tab.actExeExecute->isEnabled()) << "untitled";
    const QString file = TestUtil::freshDir("p") + "/g.vtGallery";
    ASSERT_TRUE(tab.SaveToFile(file));
    EXPECT_TRUE(tab.actExeExecute->isEnabled());
    // Three blanks must count as no folder, although the text is not empty.
    tab.deOutput->setText("   ");
    EXPECT_FALSE(tab.actExeExecute->isEnabled()) << "blank output folder";
}

TEST(GalleryTab, StopEndsARunAndARefusedRunIsReported)
{
    TTestServices services;
    services.AskAnswer = [](const QString&) { return 7; };
    TframeSimpleHTMLGallery tab(services);
    QStringList opened;
    tab.OpenExternal = [&](const QString& t) { opened << t; };
    tab.NewFile();
    const QString dir = TestUtil::freshDir("stoptab");
    QStringList files;
    // Forty pictures of 900 by 700 give the run enough work for a Stop sent straight after the
    // start to arrive before the end.
    for (int i = 0; i < 40; ++i)
        files << makeImage(dir + QString("/pics/%1.png").arg(i), 900, 700);
    // The files go straight into the document, not through the file list's controls. The save
    // below gives the tab the file name that Execute needs.
    tab.Document().AddFiles(files);
    tab.deOutput->setText(dir + "/site");
    ASSERT_TRUE(tab.SaveToFile(dir + "/g.vtGallery"));
    QSignalSpy finished(&tab, &TframeSimpleHTMLGallery::exportFinished);
    tab.actExeExecute->trigger();
    tab.actExeStop->trigger();
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(tab.LastResult().status, TGalleryExportResult::Status::Stopped);
    // How far the run gets depends on timing, so only an upper bound is checked: fewer than all
    // 40.
    EXPECT_LT(tab.LastResult().Handled, 40);
    EXPECT_EQ(opened, QStringList{dir + "/site"}) << "answered No: the folder opens";
    // Zero means that each start of the busy state was matched by an end, also for a run cut
    // short.
    EXPECT_EQ(services.BusyDepth, 0);

    // This image folder climbs out of the output folder, so the run is refused. A refused run
    // still sends the finished signal, which lets the same spy wait a second time.
    tab.txtImageDir->setText("../elsewhere/");
    tab.actExeExecute->trigger();
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(tab.LastResult().status, TGalleryExportResult::Status::Refused);
    ASSERT_FALSE(services.Warnings.isEmpty());
    EXPECT_TRUE(services.Warnings.last().contains("../elsewhere/"));
    EXPECT_EQ(services.BusyDepth, 0);
}

TEST(GalleryTab, NewGalleryCommandFillsATabFromTheSelection)
{
    RegisterGalleryPages();
    TTestServices services;
    const QString dir = TestUtil::freshDir("newgal");
    const QStringList files = {makeImage(dir + "/x.png", 20, 20), makeImage(dir + "/y.png", 20, 20), dir + "/notes.txt"};
    QString proposed;
    // The answer has no suffix; the command must add it, turning "made" into "made.vtGallery".
    services.SaveFileAnswer = [&](const QString&, const QString&, const QString&) { return dir + "/made"; };
    TToolsCommands::NewHTMLGallery(services, "Trip", "", files);
    ASSERT_EQ(services.Pages.size(), 1);
    auto* tab = qobject_cast<TframeSimpleHTMLGallery*>(services.Pages.first());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->Document().RowCount(), 2) << "the text file is not an image";
    EXPECT_EQ(tab->txtTitle->text(), "Trip");
    EXPECT_EQ(tab->txtSubTitle->text(), "A Simple Gallery of Images");
    EXPECT_EQ(tab->GetFileName(), dir + "/made.vtGallery") << "the new gallery is saved at once";
    EXPECT_TRUE(QFileInfo(dir + "/made.vtGallery").isFile());
}
