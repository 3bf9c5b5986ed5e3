/*
 * Runs each generator test against a real main window while canned answers stand in for the user.
 * SetUp registers the pages and commands before it creates the window, then hooks the text prompt
 * and the dialogs to fields of the fixture. A test sets Answer, AskAnswer or OnDialog, runs a
 * command through cmd, and reads Asked, Messages and Questions afterwards. Remembered values are
 * checked in the window's configuration file, which SetUp clears of the sections used here.
 */
#pragma once
// A main window with the generator commands installed and every question answered by the test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <memory>

#include "browse/uFrameImageViewer.h"
#include "foundation/uBigIni.h"
#include "generators/uGeneratorCommands.h"
#include "shell/uMain.h"
#include "TestServices.h"

class GeneratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterViewerPages();
        RegisterGeneratorCommands();
        Prompts.AskAnswer = [this](const QString&) { return TAnswer(AskAnswer); };
        w = std::make_unique<TfrmMain>(nullptr, &Prompts);
        cmd = w->findChild<TGeneratorCommands*>();
        ASSERT_TRUE(cmd);
        cmd->AskText = [this](const QString& caption, const QString& prompt, const QString& def) {
            Asked << caption + "|" + prompt + "|" + def;
            return Answer;
        };
        // With no OnDialog set the dialog is rejected at once, so a command does not wait for
        // input.
        cmd->ExecDialog = [this](QDialog& d) {
            if (OnDialog)
                OnDialog(d);
            else
                d.reject();
            return d.result();
        };
        QCoreApplication::processEvents();
        // Each test starts without remembered dialog values, whatever ran before it.
        TBigIniFile ini(w->Options.ConfigFile);
        for (const char* section : {"Dialogs", "Dialogs_ASCII_FromASCII", "Dialogs_ASCIIText_Text"})
            ini.EraseSection(QString::fromLatin1(section));
        ini.UpdateFile();
        Messages.clear();
    }
    void TearDown() override
    {
        w.reset();
    }
    QString stored(const QString& key, const QString& section = QStringLiteral("Dialogs")) const
    {
        TBigIniFile ini(w->Options.ConfigFile);
        // The fallback tells an absent key from one stored as an empty text.
        return ini.ReadString(section, key, QStringLiteral("<missing>"));
    }
    void store(const QString& key, const QString& value)
    {
        TBigIniFile ini(w->Options.ConfigFile);
        ini.WriteString(QStringLiteral("Dialogs"), key, value);
        ini.UpdateFile();
    }
    // The picture of the newest tab.
    QImage lastTabPicture() const
    {
        auto* viewer = dynamic_cast<TframeImageViewer*>(w->Page(w->TabCount() - 1));
        return viewer ? viewer->Doc.Bitmap() : QImage();
    }
    TTestServices Prompts;  // the window's questions and messages; Messages reads "title|text"
    // Declared after Prompts, whose address the window is given, so the window is destroyed first
    // even without TearDown.
    std::unique_ptr<TfrmMain> w;
    // Belongs to the window's object tree, so it dangles once w is reset.
    TGeneratorCommands* cmd = nullptr;
    QString Answer;
    int AskAnswer = 7;
    std::function<void(QDialog&)> OnDialog;
    QStringList Asked;
    QStringList& Messages = Prompts.Messages;
    QStringList& Questions = Prompts.Questions;
};
