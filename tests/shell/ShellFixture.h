#pragma once
// A main window with its questions and messages answered by the test, and a document page
// that records what the shell asks of it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <memory>

#include "TestUtil.h"
#include "foundation/uBigIni.h"
#include "uFramePage.h"
#include "uMain.h"
#include "uOpenCommands.h"
#include "TestServices.h"
#include "uToolsCommands.h"

class RecordingPage : public TframePage {
public:
    explicit RecordingPage(int kind) : TframePage(kind) {}
    bool OpenDocument(const QString& path) override
    {
        Opened << path;
        return true;
    }
    void RestoreView(int view, int position) override
    {
        View = view;
        Position = position;
    }
    int DesktopView() const override { return View; }
    int DesktopPosition() const override { return Position; }
    bool Modified() const override { return IsModified; }
    SaveOutcome SaveDocument() override
    {
        ++Saves;
        if (Outcome == SaveOutcome::Saved)
            IsModified = false;
        return Outcome;
    }
    void ClosePage() override { ++*Closed; }
    // Provides a handler by the name the routing table gives it.
    void Provide(const QString& handler) { SetHandler(handler, [this, handler] { Ran << handler; }); }

    QStringList Opened, Ran;
    int View = -1, Position = 0;
    bool IsModified = false;
    SaveOutcome Outcome = SaveOutcome::Saved;
    int Saves = 0;
    // Counts close steps; outlives the page, which the shell deletes.
    std::shared_ptr<int> Closed = std::make_shared<int>(0);
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Prompts.AskAnswer = [this](const QString&) { return TAnswer(AskAnswer); };
        w = std::make_unique<TfrmMain>(nullptr, &Prompts);
        // Commands that a test runs by the way (help links, shortcuts) find their questions
        // cancelled instead of waiting for a user (pickers: through the prompts).
        if (auto* open = w->findChild<TOpenCommands*>())
            open->AskNewImage = [](const QString&) { return std::optional<TNewImageRequest>(); };
        if (auto* tools = w->findChild<TToolsCommands*>())
            tools->ExecDialog = [](QDialog&) { return 0; };
        QCoreApplication::processEvents();
        Messages.clear();  // the first-run notice of the first window
    }
    void TearDown() override
    {
        w.reset();
    }
    RecordingPage* addPage(int kind, const QString& path)
    {
        auto* p = new RecordingPage(kind);
        w->AddPage(p, path, QFileInfo(path).fileName());
        return p;
    }
    QStringList iniList(const char* section) const
    {
        QStringList l;
        TBigIniFile(w->Options.ConfigFile).ReadNumberedList(QString::fromLatin1(section), l);
        return l;
    }
    void clearList(const char* section)
    {
        TBigIniFile ini(w->Options.ConfigFile);
        ini.WriteNumberedList(QString::fromLatin1(section), {});
        ini.UpdateFile();
    }
    // The window's questions and messages come here; Messages reads "title|text".
    TTestServices Prompts;
    std::unique_ptr<TfrmMain> w;
    QStringList& Messages = Prompts.Messages;
    QStringList& Questions = Prompts.Questions;
    int AskAnswer = 7;
};
