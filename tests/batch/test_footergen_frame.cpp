// The stamper tab: its commands against the services, the label editors, the run started from
// the tab, and its wiring in the real main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>

#include "DialogDriver.h"
#include "TestServices.h"
#include "TestUtil.h"
#include "batch/uDLGLabelEditor.h"
#include "batch/uFrameFooterGen.h"
#include "foundation/uBigIni.h"
#include "shell/uMain.h"
#include "shell/uPageKinds.h"

namespace {
// Writes a plain white image, creating its folder first, and returns the path so that the call can
// sit inside AddFile. QImage::save takes the format from the suffix, so "b.jpg" really is a JPEG.
// The default 80 by 50 is what the width column and the preview size are checked against.
QString picture(const QString& path, int w = 80, int h = 50)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.save(path);
    return path;
}

// Cuts each log row after its first " : ", so tests compare the message alone. The 3 is the length
// of that separator, and a row without one is kept whole.
QStringList logMessages(const QListWidget* log)
{
    QStringList out;
    for (int i = 0; i < log->count(); ++i) {
        const QString t = log->item(i)->text();
        const int at = t.indexOf(QStringLiteral(" : "));
        out << (at < 0 ? t : t.mid(at + 3));
    }
    return out;
}

// Fills the text label editor and presses OK.
int acceptTextLabel(QDialog& d, const QString& text, int position)
{
    // The cast to a reference throws std::bad_cast when a command opens some other dialog, so a
    // wrong dialog fails the test instead of being filled in.
    auto& dlg = dynamic_cast<TfrmDLGLabelEditor&>(d);
    dlg.cboPosition->setCurrentIndex(position);
    dlg.cboFontFace->setEditText(QStringLiteral("DejaVu Sans"));
    dlg.seFontSize->setValue(14);
    dlg.memText->setPlainText(text);
    // CanAccept decides the outcome in place of a click on OK, so a text it refuses ends like a
    // cancelled dialog and the command adds no label.
    dlg.done(dlg.CanAccept() ? QDialog::Accepted : QDialog::Rejected);
    return dlg.result();
}
}

// The steps build on each other in one frame: labels and files, then the run, the preview, saving,
// and the commands that ask first. Reordering them changes the row counts and modified flags that
// later checks rely on.
TEST(FooterGenFrame, LabelsFilesRunAndLogThroughTheTab)
{
    TTestServices services;
    services.IniFile = TestUtil::freshDir() + "/Tamrindo.cfg";
    TframeFooterGen frame(services);
    frame.NewFile();
    EXPECT_EQ(frame.Caption(), QStringLiteral("Untitled -*"));
    EXPECT_EQ(frame.lbLog->item(0)->text(), QStringLiteral("Waiting..."));

    // Two text labels through the editor; a text with a bar is not accepted.
    services.ExecAnswer = [](QDialog& d) { return acceptTextLabel(d, QStringLiteral("Top\nline"), 0); };
    frame.actLabelsAddTextExecute();
    services.ExecAnswer = [](QDialog& d) { return acceptTextLabel(d, QStringLiteral("a|b"), 5); };
    frame.actLabelsAddTextExecute();
    services.ExecAnswer = [](QDialog& d) { return acceptTextLabel(d, QStringLiteral("Bottom"), 5); };
    frame.actLabelsAddTextExecute();
    // Three commands ran, but "a|b" was refused, so "Bottom" is at index 1.
    ASSERT_EQ(frame.lvLabels->topLevelItemCount(), 2);
    // The line break typed in the editor is taken out, joining "Top" and "line".
    EXPECT_EQ(frame.lvLabels->topLevelItem(0)->text(1), QStringLiteral("Topline"));
    EXPECT_EQ(frame.lvLabels->topLevelItem(1)->text(0), QStringLiteral("Bottom Right"));
    EXPECT_TRUE(frame.Modified());
    // The editor remembered its last position, also for the next new label.
    {
        TfrmDLGLabelEditor next(nullptr, services.IniFile);
        EXPECT_EQ(next.cboPosition->currentIndex(), 5);
        EXPECT_EQ(next.sbAlpha->value(), 255);
    }

    const QString dir = TestUtil::freshDir();
    frame.AddFile(picture(dir + "/a.png"));
    frame.AddFile(picture(dir + "/b.jpg"));
    // This one is not listed, which leaves two rows from three calls.
    frame.AddFile(dir + "/notes.txt");
    EXPECT_EQ(frame.lvFiles->topLevelItemCount(), 2);
    // Picture sizes arrive after AddFile has returned. The wait lets the reading finish and
    // processEvents delivers what is queued for the list, so the width column can be checked.
    frame.Project().WaitForProperties();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.lvFiles->topLevelItem(0)->text(1), QStringLiteral("80"));

    // Execute waits for an output folder.
    frame.tmrUpdateTimer();
    EXPECT_FALSE(frame.actExeExecute->isEnabled());
    frame.deOutput->setText(dir + "/out/");
    frame.cboFormat->setCurrentIndex(fgPNG);
    frame.tmrUpdateTimer();
    EXPECT_TRUE(frame.actExeExecute->isEnabled());

    // trigger() does nothing on a disabled action, so this also depends on the refresh just above.
    frame.actExeExecute->trigger();
    // These checks come before the wait, while the run still counts as going: Execute is off, Stop
    // is on and the tab has moved to page 3.
    EXPECT_TRUE(frame.Running());
    EXPECT_FALSE(frame.actExeExecute->isEnabled());
    EXPECT_TRUE(frame.btnStop->isEnabled());
    EXPECT_EQ(frame.nbSelector->currentIndex(), 3);
    frame.WaitForWork();
    EXPECT_FALSE(frame.Running());
    EXPECT_FALSE(frame.btnStop->isEnabled());
    frame.tmrUpdateTimer();
    EXPECT_TRUE(frame.btnExecute->isEnabled());
    // A depth of 0 with a higher maximum shows that the busy state was entered during the work and
    // left as often as it was entered.
    EXPECT_EQ(services.BusyDepth, 0);
    EXPECT_GT(services.MostBusy, 0);
    const QStringList log = logMessages(frame.lbLog);
    EXPECT_TRUE(log.contains(QStringLiteral("Adding Label [Topline] to [b.jpg]")));
    // The name keeps its base and takes the suffix of the chosen format: b.jpg with fgPNG gives
    // out/b.png.
    EXPECT_TRUE(log.contains(QStringLiteral("Outputing to [") + dir + "/out/b.png].")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Process complete!")));
    EXPECT_TRUE(QFileInfo::exists(dir + "/out/a.png"));
    EXPECT_FALSE(frame.PreviewBitmap().isNull());

    // The preview stamps one listed file in memory.
    frame.actPreviewPreviewExecute();
    // The preview needs the same wait as a run before its bitmap can be checked.
    frame.WaitForWork();
    EXPECT_EQ(frame.nbSelector->currentIndex(), 2);
    EXPECT_EQ(frame.PreviewBitmap().size(), QSize(80, 50));
    EXPECT_EQ(services.BusyDepth, 0);

    // Save, and the project reads back as saved.
    const QString project = dir + "/p.vthfg";
    // The answer has no suffix, and the save adds it: "/p" becomes "/p.vthfg".
    services.SaveFileAnswer = [&](const QString&, const QString&, const QString&) { return dir + "/p"; };
    EXPECT_EQ(frame.actFileSaveExecute(), SaveOutcome::Saved);
    EXPECT_FALSE(frame.Modified());
    EXPECT_EQ(frame.Caption(), QStringLiteral("p.vthfg"));
    EXPECT_EQ(frame.GetFileName(), project);
    EXPECT_EQ(TBigIniFile(project).ReadString("Settings", "OutputDirectory", {}), dir + "/out/");

    // Clearing marks the project modified even when the answer is No; Move Up on the first row too.
    services.AskAnswer = [](const QString&) { return 7; };
    frame.actFilesClearExecute();
    EXPECT_EQ(frame.lvFiles->topLevelItemCount(), 2);
    EXPECT_TRUE(frame.Modified());
    // Clearing the flag first makes the next check depend on Move Up alone.
    frame.Project().SetModified(false);
    frame.ShowPage(0);
    frame.lvLabels->topLevelItem(0)->setSelected(true);
    frame.actLabelsMoveUpExecute();
    EXPECT_TRUE(frame.Modified());

    // Open asks before discarding changes; No keeps everything.
    services.OpenFileAnswer = [&](const QString&, const QString&, const QString&) { return project; };
    frame.actFileOpenExecute();
    // A freshly loaded project is unmodified, so a flag that is still set shows that nothing was
    // loaded over this one.
    EXPECT_TRUE(frame.Modified());
    EXPECT_TRUE(services.Questions.last().startsWith(QStringLiteral("Okay to discard")));

    // Select by search on the labels page matches the text column.
    frame.AskSearchTerm = [] { return QStringLiteral("BOTT"); };
    frame.actSelectBySearchExecute();
    EXPECT_FALSE(frame.lvLabels->topLevelItem(0)->isSelected());
    EXPECT_TRUE(frame.lvLabels->topLevelItem(1)->isSelected());
}

// Forty larger pictures give the run enough work that a stop sent straight after the start arrives
// before the end.
TEST(FooterGenFrame, StopEndsTheRunAndExecuteWorksAgain)
{
    TTestServices services;
    services.IniFile = TestUtil::freshDir() + "/Tamrindo.cfg";
    TframeFooterGen frame(services);
    frame.NewFile();
    recLabel l;
    l.Text = QStringLiteral("Stamp");
    l.FontFace = QStringLiteral("DejaVu Sans");
    frame.Project().AddLabel(l);
    const QString dir = TestUtil::freshDir();
    for (int i = 0; i < 40; ++i)
        frame.AddFile(picture(dir + QStringLiteral("/p%1.png").arg(i), 300, 200));
    frame.deOutput->setText(dir + "/out");
    // Calling the slot directly skips the action's enabled state, so no timer refresh is needed
    // first.
    frame.actExeExecuteExecute();
    frame.actExeStop->trigger();
    EXPECT_EQ(services.BusyDepth, 0);  // busy off at once
    // Busy is already off, but the log is only read once the stopped work has wound up.
    frame.WaitForWork();
    const QStringList log = logMessages(frame.lbLog);
    EXPECT_TRUE(log.contains(QStringLiteral("Process aborted!")));
    EXPECT_FALSE(log.contains(QStringLiteral("Process complete!")));
    frame.tmrUpdateTimer();
    EXPECT_TRUE(frame.actExeExecute->isEnabled());
    frame.actExeExecuteExecute();
    frame.WaitForWork();
    EXPECT_TRUE(logMessages(frame.lbLog).contains(QStringLiteral("Process complete!")));
    // Both runs write the same forty names, so anything left by the stopped run cannot raise the
    // count.
    EXPECT_EQ(QDir(dir + "/out").entryList(QDir::Files).size(), 40);
}

TEST(FooterGenFrame, EditorsKeepTheirRulesAndMemory)
{
    const QString ini = TestUtil::freshDir() + "/Tamrindo.cfg";
    {
        TfrmDLGLabelEditor dlg(nullptr, ini);
        EXPECT_EQ(dlg.seFontSize->value(), 24);
        EXPECT_EQ(ColorText::ColorToString(dlg.cbShadowColor->Color()), QStringLiteral("clWhite"));
        // Blanks and line breaks alone count as no text.
        dlg.memText->setPlainText(QStringLiteral(" \r\n "));
        EXPECT_FALSE(dlg.CanAccept());
        dlg.memText->setPlainText(QStringLiteral("ok"));
        EXPECT_TRUE(dlg.CanAccept());
        dlg.seFontSize->setValue(0);
        EXPECT_FALSE(dlg.CanAccept());
        // Values from a file outside the controls' ranges show clamped.
        recLabel wide;
        wide.Text = QStringLiteral("x");
        wide.FontFace = QStringLiteral("DejaVu Sans");
        wide.FontSize = 300;
        wide.OffsetX = -20;
        wide.Opacity = 900;
        // Each value goes to the nearest end of its control's range: size 300 to 100, offset -20
        // to 0, opacity 900 to 255.
        dlg.SetLabel(wide);
        EXPECT_EQ(dlg.Label().FontSize, 100);
        EXPECT_EQ(dlg.Label().OffsetX, 0);
        EXPECT_EQ(dlg.Label().Opacity, 255);
        dlg.cboPosition->setCurrentIndex(4);
        dlg.reject();  // Cancel stores the settings too
    }
    EXPECT_EQ(TBigIniFile(ini).ReadString("Dialogs", "FooterGen_Position", {}), QStringLiteral("4"));
    // What was stored is the clamped 100 from the control, not the 300 of the label passed in.
    EXPECT_EQ(TBigIniFile(ini).ReadString("Dialogs", "FooterGen_FontSize", {}), QStringLiteral("100"));

    const QString dir = TestUtil::freshDir();
    TfrmDLGImageLabel img(SharedTestServices(), nullptr, ini, dir);
    img.feFilename->setText(dir + "/none.png");
    EXPECT_FALSE(img.CanAccept());
    // The picture is written before its path is entered, which is the difference from none.png:
    // CanAccept wants a file that exists.
    img.feFilename->setText(picture(dir + "/logo.png"));
    EXPECT_TRUE(img.CanAccept());
    img.sbAlpha->setValue(128);
    img.cboPosition->setCurrentIndex(2);
    const recLabel l = img.Label();
    EXPECT_EQ(l, MakeImageLabel(2, dir + "/logo.png", 128, 0, 0));
    img.accept();
    // The image editor stores under its own key prefix, so its 2 does not replace the 4 that the
    // text editor left in the same file.
    EXPECT_EQ(TBigIniFile(ini).ReadString("Dialogs", "ImageLabel_Position", {}), QStringLiteral("2"));
}

TEST(FooterGenFrame, MainWindowCommandDispatcherAndSaveReachTheTab)
{
    RegisterFooterGenPages();
    const QString dir = TestUtil::freshDir();
    {
        // Declared before the window, so it is destroyed after it; the window is given a pointer
        // to it.
        TTestServices prompts;  // the window's questions (answered No) and messages
        TfrmMain main(nullptr, &prompts);
        QCoreApplication::processEvents();  // the commands are joined once the window exists

        // The command makes an untitled project and asks for its name at once.
        prompts.PickerAnswers << QStringList{dir + "/fresh.vthfg"};
        main.tmrUpdateTimer();
        main.Action("actGeneratorFooter")->trigger();
        ASSERT_EQ(main.ActivePageKind(), PageKind::FooterGen);
        // qobject_cast gives null for a page of another class, hence the assertion before the
        // pointer is used.
        auto* made = qobject_cast<TframeFooterGen*>(main.ActivePage());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetFileName(), dir + "/fresh.vthfg");
        EXPECT_TRUE(QFileInfo::exists(dir + "/fresh.vthfg"));

        // A project file opens in a stamper tab through the dispatcher.
        const QString img = picture(dir + "/pic.png");
        // The stored folder ends in a backslash and is relative, which the save and the run below
        // both depend on. Format 2 shows up as fgBMP.
        const QString path = TestUtil::writeFile(
            dir + "/two.vthfg",
            "[Labels]\r\nCount=1\r\n1=Top Left|Hello|DejaVu Sans|20|clRed|False|False|False||Text|||False|False|False|255|0|0||||||\r\n"
            "[Files]\r\nCount=1\r\n1="
                + img.toUtf8() + "\r\n[Settings]\r\nOutputFormat=2\r\nOutputDirectory=out\\\r\n");
        main.OpenPath(path);
        auto* tab = qobject_cast<TframeFooterGen*>(main.ActivePage());
        ASSERT_NE(tab, nullptr);
        // The untitled project made above still has its tab.
        EXPECT_EQ(main.TabCount(), 2);
        EXPECT_EQ(tab->lvLabels->topLevelItem(0)->text(1), QStringLiteral("Hello"));
        EXPECT_EQ(tab->cboFormat->currentIndex(), fgBMP);
        EXPECT_EQ(main.ActivePagePath(), path);

        // The main window's selection and save commands reach the tab.
        tab->ShowPage(1);
        main.tmrUpdateTimer();
        main.Action("actSelectAll")->trigger();
        EXPECT_EQ(main.ActivePageSelection(), QStringList{img});
        EXPECT_EQ(main.ActivePageItem(), img);
        tab->Project().SetOutputFormat(fgJPEG);
        EXPECT_TRUE(tab->Modified());
        // The refresh comes after the change so that the save action is enabled when triggered.
        main.tmrUpdateTimer();
        main.Action("actFileSave")->trigger();
        EXPECT_FALSE(tab->Modified());
        EXPECT_EQ(TBigIniFile(path).ReadInteger("Settings", "OutputFormat", -1), fgJPEG);
        // Saving writes the folder back with a forward slash and leaves it relative.
        EXPECT_EQ(TBigIniFile(path).ReadString("Settings", "OutputDirectory", {}), QStringLiteral("out/"));

        // A relative output folder is taken from the project's folder.
        tab->actExeExecuteExecute();
        tab->WaitForWork();
        // The source was pic.png; the .jpg suffix comes from the format set before saving.
        EXPECT_TRUE(QFileInfo::exists(dir + "/out/pic.jpg"));
    }
}
