#pragma once
// A stand-in for the main window's services: frames, dialogs and job windows run against it
// without a main window. It records what they show (status lines, progress, busy changes,
// recent entries, pages added, menus rebuilt) and answers their questions through per-test
// functions; a question or picker with no answer set is recorded and answered No / Cancel,
// so no message box or file picker ever blocks a test. Dialogs run for real unless ExecAnswer
// is set (tests drive them, e.g. with DialogDriver).
#include <QAction>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/uRecentLists.h"
#include "shell/uFramePage.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"

class TTestServices : public IVistrelServices {
public:
    TTestServices()
    {
        // The same files as a program that installed no host of its own.
        TDefaultHost paths;
        IniFile = paths.MainIniFile();
        Data = paths.DataFolder();
        Wallpapers = paths.WallpaperDir();
    }
    ~TTestServices() override
    {
        for (const QPointer<TframePage>& p : m_owned)
            delete p.data();
    }

    // ---- Recorded ----
    QStringList StatusLines;
    // Every progress call in order: "begin N", "step N", "end".
    QStringList ProgressCalls;
    int ProgressMax = 0, ProgressAt = 0;
    int BusyDepth = 0, MostBusy = 0;
    QList<bool> BusyChanges;
    QList<QStringList> MRU;  // {section, item, limit}
    QStringList RecentCategories;
    QStringList OpenedPaths;
    QStringList Questions, Warnings, Informations;
    // Every warning and information with its caption, in order: "title|text".
    QStringList Messages;
    QStringList Pickers;  // "open: title", "open many: title", "save: title", "folder: title"
    // Every picker call in full, in order.
    struct TPickerCall {
        QString Kind;  // "open", "open many", "save", "folder"
        QString Title, Filter, Start, DefaultSuffix;
        bool ConfirmOverwrite = false;
    };
    QList<TPickerCall> PickerCalls;
    QList<TframePage*> Pages;  // pages added; deleted with the services unless freed before
    QStringList AddressTexts, HexTabs, Clipboard;
    QList<int> SettingsPages;
    int MenuRebuilds = 0, ClosedActive = 0;
    QList<TframePage*> ClosedPages;

    // ---- Answers (unset: No / Cancel) ----
    std::function<TAnswer(const QString&)> AskAnswer;
    std::function<QString(const QString& title, const QString& filter, const QString& start)> OpenFileAnswer;
    std::function<QStringList(const QString& title, const QString& filter, const QString& start)> OpenFilesAnswer;
    std::function<QString(const QString& title, const QString& filter, const QString& proposed)> SaveFileAnswer;
    std::function<QString(const QString& title, const QString& start)> FolderAnswer;
    // Answers for pickers whose function above is unset, taken in order (a single-file
    // picker takes the first name of its answer; an empty answer is a cancel).
    QList<QStringList> PickerAnswers;
    // Runs a modal dialog; unset, the dialog runs for real.
    std::function<int(QDialog&)> ExecAnswer;

    recOptions Options;
    QWidget* Parent = nullptr;
    QString Title = QStringLiteral("Vistrel"), IniFile, Data, Wallpapers;
    // Actions the tests make known under a name (main-window commands).
    QHash<QString, QAction*> Actions;

    // Asks every job connected to Stop to stop.
    void RequestStop()
    {
        for (const auto& s : m_stops)
            if (s.first)
                s.second();
    }

    // ---- IHost ----
    QWidget* ParentWidget() const override { return Parent; }
    QString ApplicationTitle() const override { return Title; }
    QString MainIniFile() const override { return IniFile; }
    QString DataFolder() const override { return Data; }
    QString WallpaperDir() const override { return Wallpapers; }
    void OpenPath(const QString& path) override { OpenedPaths << path; }
    void ShowStatus(const QString& text) override { StatusLines << text; }
    void ProgressBegin(int maximum) override
    {
        ProgressMax = maximum;
        ProgressAt = 0;
        ProgressCalls << QStringLiteral("begin %1").arg(maximum);
    }
    void ProgressStep(int value) override
    {
        ProgressAt = value;
        ProgressCalls << QStringLiteral("step %1").arg(value);
    }
    void ProgressEnd() override
    {
        ProgressAt = 0;
        ProgressCalls << QStringLiteral("end");
    }
    int ProgressValue() const override { return ProgressAt; }
    QMetaObject::Connection OnStopRequested(QObject* context, std::function<void()> slot) override
    {
        m_stops.emplace_back(QPointer<QObject>(context), std::move(slot));
        return {};
    }
    void SetBusy(bool busy) override
    {
        BusyChanges << busy;
        BusyDepth += busy ? 1 : -1;
        MostBusy = std::max(MostBusy, BusyDepth);
    }
    bool Busy() const override { return BusyDepth > 0; }
    // Recorded, and written to the settings file as the program does.
    void AddToMRU(const QString& section, const QString& item, int limit) override
    {
        MRU << QStringList{section, item, QString::number(limit)};
        AddToMRUList(IniFile, section, item, limit);
    }
    void AddRecentCategory(const QString& category) override { RecentCategories << category; }
    TAnswer Ask(const QString& question) override
    {
        Questions << question;
        return AskAnswer ? AskAnswer(question) : TAnswer::No;
    }
    void Warn(const QString& text) override { WarnTitled(Title, text); }
    void Inform(const QString& text) override { InformTitled(Title, text); }
    void WarnTitled(const QString& title, const QString& text) override
    {
        Warnings << text;
        Messages << title + QLatin1Char('|') + text;
    }
    void InformTitled(const QString& title, const QString& text) override
    {
        Informations << text;
        Messages << title + QLatin1Char('|') + text;
    }
    QString ChooseOpenFile(const QString& title, const QString& filter, const QString& start) override
    {
        recordPicker(QStringLiteral("open"), title, filter, start);
        return OpenFileAnswer ? OpenFileAnswer(title, filter, start) : nextPickerAnswer().value(0);
    }
    QStringList ChooseOpenFiles(const QString& title, const QString& filter, const QString& start) override
    {
        recordPicker(QStringLiteral("open many"), title, filter, start);
        return OpenFilesAnswer ? OpenFilesAnswer(title, filter, start) : nextPickerAnswer();
    }
    QString ChooseSaveFile(const QString& title, const QString& filter, const QString& proposed, bool confirmOverwrite,
                           const QString& defaultSuffix = QString()) override
    {
        recordPicker(QStringLiteral("save"), title, filter, proposed);
        PickerCalls.last().DefaultSuffix = defaultSuffix;
        PickerCalls.last().ConfirmOverwrite = confirmOverwrite;
        return SaveFileAnswer ? SaveFileAnswer(title, filter, proposed) : nextPickerAnswer().value(0);
    }
    QString ChooseFolder(const QString& title, const QString& start) override
    {
        recordPicker(QStringLiteral("folder"), title, QString(), start);
        return FolderAnswer ? FolderAnswer(title, start) : nextPickerAnswer().value(0);
    }
    int ExecDialog(QDialog& dialog) override { return ExecAnswer ? ExecAnswer(dialog) : dialog.exec(); }

    // ---- IVistrelServices ----
    recOptions& ProgramOptions() override { return Options; }
    TframePage* ActivePage() const override { return Pages.isEmpty() ? nullptr : Pages.last(); }
    QStringList ActivePageSelection() const override
    {
        return ActivePage() ? ActivePage()->GetSelectedFiles() : QStringList();
    }
    QString ActivePageItem() const override { return ActivePage() ? ActivePage()->GetCurrentItem() : QString(); }
    void AddPage(TframePage* page, const QString& pagePath, const QString& caption) override
    {
        page->SetPagePath(pagePath);
        page->SetCaption(caption);
        Pages << page;
        m_owned << page;
    }
    void ClosePageTab(TframePage* page) override { ClosedPages << page; }
    void CloseActiveTab() override { ++ClosedActive; }
    void OpenHexEditorTab(const QString& path) override { HexTabs << path; }
    void OpenBitmapInNewTab(const QImage&) override { ++BitmapsOpened; }
    void OpenSettingsPage(int page) override { SettingsPages << page; }
    QAction* Action(const QString& name) const override { return Actions.value(name); }
    QList<QAction*> MainWindowActions() const override { return Actions.values(); }
    void RebuildMenus() override { ++MenuRebuilds; }
    void SetAddressText(const QString& path) override { AddressTexts << path; }
    void CopyFilesToClipboard(const QString& names) override { Clipboard << names; }

    int BitmapsOpened = 0;

private:
    void recordPicker(const QString& kind, const QString& title, const QString& filter, const QString& start)
    {
        Pickers << kind + QStringLiteral(": ") + title;
        TPickerCall call;
        call.Kind = kind;
        call.Title = title;
        call.Filter = filter;
        call.Start = start;
        PickerCalls << call;
    }
    QStringList nextPickerAnswer() { return PickerAnswers.isEmpty() ? QStringList() : PickerAnswers.takeFirst(); }

    QList<QPointer<TframePage>> m_owned;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_stops;
};

// One services object for tests that only need a frame to run, not to read what it reported.
inline TTestServices& SharedTestServices()
{
    static TTestServices services;
    return services;
}
