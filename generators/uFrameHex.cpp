/*
 * Runs a hex editor tab: it reads a file into a THexEditor, tracks whether the bytes changed and
 * writes them back through a background job. A save starts in startSave, writes on a worker and
 * ends in saveFinished, which adopts the new path on success. Callers that need the answer at once
 * wait on the job and read m_lastSaveOk; a closing tab sets m_closeWhenSaved and gets a signal
 * instead. Caption, icon and page path are rebuilt from FileName and m_modified by updateSheet.
 * Find and replace share one SearchData, so a repeated search reuses the settings of the last
 * accepted dialog.
 */
#include "uFrameHex.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>

#include "foundation/uNativePath.h"
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/uDialogUtil.h"
#include "foundation/uFileKinds.h"
#include "foundation/uJobRun.h"
#include "foundation/uNativePath.h"
#include "foundation/uTextUtils.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"
#include "shell/uPageKinds.h"
#include "uHexSearchForms.h"

namespace {
const QString kAnyFileFilter = QStringLiteral("Any File (*)");


QString nowText()
{
    const QLocale loc;
    const QDateTime now = QDateTime::currentDateTime();
    return loc.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + loc.toString(now.time(), QLocale::LongFormat);
}

// The text cut to limit characters with "..." after it; unchanged when short enough or limit is 0.
QString truncated(const QString& text, int limit)
{
    // The dots come on top of the limit: with limit 40, a 45-character text gives 40 characters
    // plus three dots, 43 in all, while one of exactly 40 is returned whole.
    return (limit == 0 || text.size() <= limit) ? text : text.left(limit) + QStringLiteral("...");
}

}

TframeHexEdit::TframeHexEdit(IVistrelServices& services, QWidget* parent)
    : TframePage(PageKind::HexEditor, parent), m_services(services)
{
    // The desktop's colours, not the dark backdrop of the main window's empty document area.
    QPalette normal = QApplication::palette();
    // With every bit of the resolve mask set, each colour counts as chosen here, so Qt doesn't
    // replace it with the parent's when palettes are inherited.
    normal.setResolveMask(~QPalette::ResolveMask(0));
    setPalette(normal);
    setAutoFillBackground(true);
    tbHex = new QToolBar(this);
    tbHex->setIconSize(QSize(16, 16));
    tbHex->setToolButtonStyle(Qt::ToolButtonIconOnly);
    hexEdit = new THexEditor(this);
    sbar = new QStatusBar(this);
    sbar->setSizeGripEnabled(false);
    sbarPanel0 = new QLabel(QStringLiteral("Vistrel Hex Editor"), sbar);
    sbarPanel1 = new QLabel(sbar);
    sbarPanel1->setMinimumWidth(120);
    sbar->addWidget(sbarPanel0, 1);
    sbar->addPermanentWidget(sbarPanel1);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(tbHex);
    lay->addWidget(hexEdit, 1);
    lay->addWidget(sbar);

    // Builds an action and appends it to the tool bar at once, so the order of these calls is the
    // order of the buttons.
    auto act = [this](const QString& name, const QString& caption, const QString& icon, std::function<void()> run) {
        auto* a = new QAction(QIcon::fromTheme(icon), caption, this);
        a->setObjectName(name);
        // The tool tip drops the shortcut mark and the dots: "Save &As..." becomes "Save As".
        a->setToolTip(QString(caption).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
        connect(a, &QAction::triggered, this, std::move(run));
        tbHex->addAction(a);
        return a;
    };
    actFileOpen = act(QStringLiteral("actFileOpen"), QStringLiteral("&Open"), QStringLiteral("document-open"),
                      [this] { actFileOpenExecute(); });
    actFileSave = act(QStringLiteral("actFileSave"), QStringLiteral("&Save"), QStringLiteral("document-save"),
                      [this] { actFileSaveExecute(); });
    actFileSaveAs = act(QStringLiteral("actFileSaveAs"), QStringLiteral("Save &As..."),
                        QStringLiteral("document-save-as"), [this] { actFileSaveAsExecute(); });
    tbHex->addSeparator();
    actEditCut = act(QStringLiteral("actEditCut"), QStringLiteral("Cu&t"), QStringLiteral("edit-cut"),
                     [this] { hexEdit->ExecuteCommand(THexEditor::ecCut); });
    actEditCopy = act(QStringLiteral("actEditCopy"), QStringLiteral("&Copy"), QStringLiteral("edit-copy"),
                      [this] { hexEdit->ExecuteCommand(THexEditor::ecCopy); });
    actEditPaste = act(QStringLiteral("actEditPaste"), QStringLiteral("&Paste"), QStringLiteral("edit-paste"),
                       [this] { hexEdit->ExecuteCommand(THexEditor::ecPaste); });
    tbHex->addSeparator();
    actEditUndo = act(QStringLiteral("actEditUndo"), QStringLiteral("&Undo"), QStringLiteral("edit-undo"),
                      [this] { hexEdit->ExecuteCommand(THexEditor::ecUndo); });
    actEditRedo = act(QStringLiteral("actEditRedo"), QStringLiteral("&Redo"), QStringLiteral("edit-redo"),
                      [this] { hexEdit->ExecuteCommand(THexEditor::ecRedo); });
    tbHex->addSeparator();
    actFindSearch = act(QStringLiteral("actFindSearch"), QStringLiteral("&Search"), QStringLiteral("edit-find"),
                        [this] { SearchReplace(THexEditor::ecSearch); });
    actFindReplace = act(QStringLiteral("actFindReplace"), QStringLiteral("&Replace"),
                         QStringLiteral("edit-find-replace"), [this] { SearchReplace(THexEditor::ecReplace); });
    actFindSearchAgain = act(QStringLiteral("actFindSearchAgain"), QStringLiteral("Search &Again"),
                             QStringLiteral("go-down-search"), [this] { actFindSearchAgainExecute(); });

    // Each change the editor signals marks the page modified, so code that loads or saves has to
    // clear m_modified after its editor calls, not before.
    connect(hexEdit, &THexEditor::changed, this, &TframeHexEdit::hexEditChange);

    // Saving is a job: the bytes are written on a worker while the tab waits with its editor
    // and commands disabled.
    m_job = new TJobRunner(m_services, this, this);
    m_job->AddCommands({actFileOpen, actFileSave, actFileSaveAs, actEditCut, actEditCopy, actEditPaste, actEditUndo, actEditRedo,
                        actFindSearch, actFindReplace, actFindSearchAgain});
    m_job->AddControls({hexEdit});
    SetHandler(QStringLiteral("actFileSaveExecute"), [this] { actFileSaveExecute(); });
    SetHandler(QStringLiteral("actFileSaveAsExecute"), [this] { actFileSaveAsExecute(); });
}

QString TframeHexEdit::StatusText() const { return sbarPanel0->text(); }

void TframeHexEdit::setStatus(const QString& what, const QString& path)
{
    sbarPanel0->setText(nowText() + QStringLiteral(" : ") + what + QStringLiteral(" - (") + path + QLatin1Char(')'));
}

void TframeHexEdit::warn(const QString& text)
{
    m_services.Warn(text);
}

void TframeHexEdit::updateSheet()
{
    // Trailing spaces are cut from the name first and the star is added last: a display name of
    // data.bin shows as "data.bin - *" while there are unsaved edits.
    QString name = QFileInfo(FileName).fileName();
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    name = DisplayFileName(name);
    SetCaption(m_modified ? name + QStringLiteral(" - *") : name);
    SetTabIcon(FileKindIcon(FileKindOf(FileName)));
    SetPagePath(FileName);
}

// A missing path returns before anything is touched and without a message; a failed read is
// reported. FileName, m_modified and the caption change only after the editor has accepted the
// bytes, so a failed load leaves the tab tied to its former file.
bool TframeHexEdit::LoadFromFile(const QString& path)
{
    if (!PathExists(path))
        return false;
    const HexResult r = hexEdit->LoadFromFile(path);
    if (!r.ok()) {
        setStatus(QStringLiteral("Load Failed"), path);
        warn(QStringLiteral("The file could not be opened:\n") + path + QStringLiteral("\n") + r.Message);
        return false;
    }
    FileName = path;
    setStatus(QStringLiteral("Loaded"), path);
    hexEdit->setFocus();
    m_modified = false;
    updateSheet();
    return true;
}

// Starts the write and returns; true means started, not saved. The worker gets copies of the
// writer and the path and touches no widget, and the result comes back to saveFinished.
bool TframeHexEdit::startSave(const QString& path)
{
    if (m_job->Running())
        return false;
    // The bytes as they stand now; the editor is disabled until the save has ended.
    const THexDocument::Writer writer = hexEdit->Document().SaveWriter();
    m_job->ShowRange(1000);
    return m_job->Start<HexResult>(
        [writer, path](const TJobContext& job) {
            // Starts at -1, a value no progress can have, so the first report goes out even when
            // it is 0.
            int shown = -1;
            return writer.WriteTo(path, [&job, &shown](qint64 done, qint64 total) {
                // An empty file has no total to divide by, so it reports no progress.
                if (total <= 0)
                    return;
                // Progress is in thousandths, matching ShowRange(1000): 1,500,000 of 4,000,000
                // bytes gives 375. Equal values in a row are sent once, which keeps many small
                // writes from flooding the tab with reports.
                const int value = int(done * 1000 / total);
                if (value != shown)
                    job.Progress(value);
                shown = value;
            });
        },
        [this, path](HexResult& r) { saveFinished(path, r); });
}

// Ends a save, for the tab's own commands and for waiting callers alike. The result is a copy
// because AdoptSaved can replace it: the save counts as done only when both the write and the
// editor's takeover of the file succeed. On failure FileName and m_modified are left as they were.
void TframeHexEdit::saveFinished(const QString& path, HexResult r)
{
    if (r.ok())
        r = hexEdit->AdoptSaved(path);
    // SaveToFile learns the outcome from this flag, since the job's result ends here.
    m_lastSaveOk = r.ok();
    if (m_closeWhenSaved) {
        // Reset here, so a later ordinary save doesn't announce the end of a close.
        m_closeWhenSaved = false;
        // Told once this step is over: the tab may be closed in answer.
        QMetaObject::invokeMethod(this, [this, ok = r.ok()] { emit saveForCloseEnded(ok); }, Qt::QueuedConnection);
    }
    hexEdit->setFocus();
    if (!r.ok()) {
        setStatus(QStringLiteral("Save Failed"), path);
        warn(QStringLiteral("The file could not be saved; your changes are kept:\n") + path + QStringLiteral("\n")
             + r.Message);
        return;
    }
    FileName = path;
    setStatus(QStringLiteral("Saved"), path);
    m_modified = false;
    updateSheet();
}

// Turns the background save into a blocking one: wait out an older save, start this one, wait
// again and read the flag. It relies on the second Wait having run saveFinished, which sets
// m_lastSaveOk.
bool TframeHexEdit::SaveToFile(const QString& path)
{
    // A save already running ends first.
    m_job->Wait();
    // Cleared after the first wait, because the older save's saveFinished sets it too.
    m_lastSaveOk = false;
    if (!startSave(path))
        return false;
    // The worker is joined without running the event loop: the answer is needed now.
    m_job->Wait();
    return m_lastSaveOk;
}

void TframeHexEdit::ClosePage()
{
    // A save in progress is finished before the tab goes.
    m_job->Wait();
}

bool TframeHexEdit::OpenDocument(const QString& path) { return LoadFromFile(path); }

QString TframeHexEdit::startFolder() const
{
    return EnsureTrailingBackslash(m_services.ProgramOptions().Dirs.LastDocumentDir);
}

bool TframeHexEdit::Saving() const
{
    return m_job->Running();
}

// A named, unmodified page gives an empty path with Saved, and a named, modified one gives its
// FileName. An unnamed page asks the user even when it is unmodified. Callers look at nothing only
// when the path is empty.
QString TframeHexEdit::saveTarget(SaveOutcome& nothing)
{
    nothing = SaveOutcome::Saved;
    if (!m_modified && !FileName.trimmed().isEmpty())
        return {};
    if (!FileName.trimmed().isEmpty())
        return FileName;
    nothing = SaveOutcome::Cancelled;
    return m_services.ChooseSaveFile(QStringLiteral("Save As..."), kAnyFileFilter, startFolder(), true);
}

SaveOutcome TframeHexEdit::SaveDocument()
{
    // A save started from the tab's own commands may already have done it.
    m_job->Wait();
    SaveOutcome nothing = SaveOutcome::Saved;
    const QString path = saveTarget(nothing);
    if (path.isEmpty())
        return nothing;
    return SaveToFile(path) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

SaveOutcome TframeHexEdit::StartSaveForClose()
{
    // A save started from the tab's own commands is taken as this one.
    if (m_job->Running()) {
        // The running save's saveFinished sees the flag and emits saveForCloseEnded; no second
        // save is started.
        m_closeWhenSaved = true;
        return SaveOutcome::Started;
    }
    SaveOutcome nothing = SaveOutcome::Saved;
    const QString path = saveTarget(nothing);
    if (path.isEmpty())
        return nothing;
    if (!startSave(path))
        return SaveOutcome::Failed;
    // Set only after the start succeeded; a refused start would otherwise leave the flag for some
    // later save to answer.
    m_closeWhenSaved = true;
    return SaveOutcome::Started;
}

void TframeHexEdit::actFileOpenExecute()
{
    const QString title = QStringLiteral("Load Into Hex hexEdit...");
    const QString file = m_services.ChooseOpenFile(title, kAnyFileFilter, startFolder());
    if (!file.isEmpty())
        LoadFromFile(file);
}

bool TframeHexEdit::actFileSaveExecute()
{
    // A name that is empty or only spaces goes to Save As. The true returned by either path means
    // that the save has started; saveFinished shows how it ended.
    if (FileName.trimmed().isEmpty())
        return actFileSaveAsExecute();
    return startSave(FileName);
}

bool TframeHexEdit::actFileSaveAsExecute()
{
    // Checked before the dialog, so the user isn't asked for a name that startSave would turn
    // down.
    if (m_job->Running())
        return false;
    const QString title = QStringLiteral("Save As...");
    const QString file = m_services.ChooseSaveFile(title, kAnyFileFilter, startFolder(), true);
    if (file.isEmpty())
        return false;
    return startSave(file);
}

void TframeHexEdit::hexEditChange()
{
    m_modified = true;
    updateSheet();
}

// Runs the find or replace dialog and then the command. Options are set in two rounds: the digits
// option goes in before SetData hands SearchData to the form, while first-search and all are set
// after GetData, which fills SearchData from the form.
void TframeHexEdit::SearchReplace(THexEditor::Command command)
{
    TSearchForm* form = command == THexEditor::ecReplace ? ReplaceForm() : SearchForm();
    SearchData.Set(THexSearchData::esoTreatAsDigits, hexEdit->ActiveArea() == THexEditor::eaDigits);
    form->SetData(SearchData, hexEdit->SelectionAvailable());
    const int result = m_services.ExecDialog(*form);
    if (result != TSearchForm::mrFind && result != TSearchForm::mrReplaceAll)
        return;
    form->GetData(SearchData);
    // Recorded only after the dialog was accepted, so a cancelled one leaves Search Again with the
    // former command.
    LastSearchCommand = command;
    SearchData.Set(THexSearchData::esoFirstSearch, true);
    FindTextShort = truncated(SearchData.TextToFind, 40);
    ReplaceTextShort = truncated(SearchData.TextToReplace, 40);
    // Written for both outcomes, so the all option of an earlier Replace All doesn't carry over
    // into a plain find.
    SearchData.Set(THexSearchData::esoAll, result == TSearchForm::mrReplaceAll);
    // SearchData goes in by address, and its ErrorReason is what ReportSearchError reads next.
    hexEdit->ExecuteCommand(command, &SearchData);
    ReportSearchError();
}

// Turns the ErrorReason left in SearchData into a message; eseOk ends without one. The texts shown
// are the shortened copies, which keeps a long search text from filling the message.
void TframeHexEdit::ReportSearchError()
{
    QString text;
    switch (SearchData.ErrorReason) {
    case THexSearchData::eseNoDigitsFind: text = QStringLiteral("No Digits Found ") + FindTextShort; break;
    case THexSearchData::eseNoDigitsReplace:
        text = QStringLiteral("Not Digits Found to Replace ") + ReplaceTextShort;
        break;
    case THexSearchData::eseNoMatch: text = QStringLiteral("Text Not Found ") + FindTextShort; break;
    case THexSearchData::eseOk: return;
    }
    m_services.Inform(text);
}

void TframeHexEdit::actFindSearchAgainExecute()
{
    // -1 means that no find or replace has run yet, so there is nothing to repeat.
    if (LastSearchCommand < 0)
        return;
    hexEdit->ExecuteCommand(THexEditor::Command(LastSearchCommand), &SearchData);
}

void RegisterHexEditorPages()
{
    RegisterPageKind(PageKind::HexEditor, [](IVistrelServices& s) { return new TframeHexEdit(s); });
}
