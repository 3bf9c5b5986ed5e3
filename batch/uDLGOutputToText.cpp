/*
 * Lets the user put together a text report over a list of files, from a header, a mask applied per
 * file and a footer, and writes it in a background run. The definition moves between the controls
 * and a TOutputReport through CurrentReport and SetReport, and LoadFromFile and SaveToFile tie it
 * to a file. Go copies the definition, the list and the output name and hands them to the job
 * runner; finishRun receives the outcome. FileName, Modified and m_acceptedOutput decide when the
 * window asks before saving, closing or overwriting. Closing must pass the runner first, as a run
 * may still be going.
 */
#include "uDLGOutputToText.h"

#include "uBatchCommon.h"

#include "foundation/uAsk.h"
#include "foundation/uAtomicWrite.h"
#include "foundation/uDLGInputTXT.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uFileUtils.h"
#include "foundation/uHost.h"
#include "foundation/uListFiles.h"
#include "foundation/uTextUtils.h"
#include "foundation/uWarning.h"
#include "shell/uFramePage.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"
#include "foundation/uImageIO.h"
#include "foundation/uJobRun.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Used twice, as the window's batchTag property and as the key in RegisterOutputToText. Both must
// carry the same number.
constexpr int kOutputToTextTag = 101;
const QString kTitle = QStringLiteral("Output To Text Reports");
const QString kReportFilter = QStringLiteral("Tamrindo OutputReport File|*.vtorf");
// Filters are pairs of a caption and a pattern list, parted by "|", with ";" between the patterns.
// knownExtensions takes such a string apart, so the layout matters beyond the file dialogs.
const QString kOutputFilter =
    QStringLiteral("Output Text Formats|*.csv;*.lst;*.txt;*.html;*.htm;*.xhtml|Any File (*.*)|*.*");
// A reference and not a copy, so nothing here depends on whether the shared string was built
// before this file's constants.
const QString& kKnownFormats = KnownFormatsFilter;
const QString kListFilter = QStringLiteral("Image Lists|*.ivList;*.vtList;*.lst|Any File (*.*)|*.*");
const QString kTextFilter = QStringLiteral("Plain Text Files|*.txt;*.lst;*.htm?");
const QString kDefaultMask = QStringLiteral("#PathCurrent#, #FilePart#, #Size#, #CRC32#");

QString documentFolder(IVistrelServices& services)
{
    return EnsureTrailingBackslash(services.ProgramOptions().Dirs.DocumentDir);
}

// Splitting an empty string would give one empty line, so an empty memo is turned into an empty
// list first. A trailing line break does count: "a\n" gives two lines, "a" and an empty one.
QStringList memoLines(const QPlainTextEdit* memo)
{
    const QString text = memo->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// The reverse of memoLines, with one exception: a list holding a single empty line shows as an
// empty memo and reads back as an empty list.
void setMemoLines(QPlainTextEdit* memo, const QStringList& lines)
{
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}

// " .png .jpe ... " from the known-formats filter, for the folder scan.
QString knownExtensions()
{
    // Takes the second field of the filter, the patterns of its first pair, and drops the star of
    // each. "Images|*.PNG;*.jpg" gives " .png .jpg ". The leading blank here and the one after
    // each entry put a blank on both sides of every extension.
    QString list = QStringLiteral(" ");
    const QString patterns = kKnownFormats.section(QLatin1Char('|'), 1, 1);
    for (const QString& p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        list += p.mid(1).toLower() + QLatin1Char(' ');
    return list;
}

QPlainTextEdit* fixedMemo(QWidget* parent)
{
    auto* m = new QPlainTextEdit(parent);
    m->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return m;
}
}

TfrmDLGOutputToText::TfrmDLGOutputToText(IVistrelServices& services, QWidget* parent)
    : QDialog(parent), m_services(services)
{
    setProperty("batchTag", kOutputToTextTag);
    setWindowTitle(QStringLiteral("Output to Text Report"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    buildUi();
    pcOptions->setCurrentIndex(0);
    RefreshTemplates();

    // Made after buildUi because it is handed pointers to the finished controls. The memos and the
    // list of files are not among them; actGoExecute copies their contents, so editing them during
    // a run does not reach that run.
    m_job = new TJobRunner(m_services, this, this);
    m_job->AddControls({m_fileBar, m_filesBar, cboTemplates, feFilename, btnBrowse, chkTrim, btnGo});
    m_job->AddStopCommands({}, {btnStop});
    m_job->SetProgressBar(pBar);
    m_job->SetDrivesHostProgress(false);
}

TfrmDLGOutputToText::~TfrmDLGOutputToText()
{
    // Stops the run and waits for it before the controls go.
    delete m_job;
}

bool TfrmDLGOutputToText::Running() const
{
    return m_job && m_job->Running();
}

void TfrmDLGOutputToText::buildUi()
{
    resize(720, 600);
    auto* root = new QVBoxLayout(this);

    auto* bar = m_fileBar = new QToolBar(this);
    // Adds an icon button to the bar, with its tip and its handler, so each command below takes a
    // single line.
    auto tool = [this, bar](QStyle::StandardPixmap icon, const QString& tip, void (TfrmDLGOutputToText::*slot)()) {
        QAction* a = bar->addAction(style()->standardIcon(icon), QString());
        a->setToolTip(tip);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    tool(QStyle::SP_FileIcon, QStringLiteral("New"), &TfrmDLGOutputToText::actNewExecute);
    tool(QStyle::SP_DialogOpenButton, QStringLiteral("Open"), &TfrmDLGOutputToText::actOpenExecute);
    tool(QStyle::SP_DialogSaveButton, QStringLiteral("Save"), &TfrmDLGOutputToText::actSaveExecute);
    tool(QStyle::SP_DriveFDIcon, QStringLiteral("Save As"), &TfrmDLGOutputToText::actSaveAsExecute);
    tool(QStyle::SP_FileDialogNewFolder, QStringLiteral("Save As Template"), &TfrmDLGOutputToText::actSaveAsTemplateExecute);
    root->addWidget(bar);

    auto* tplRow = new QHBoxLayout;
    tplRow->addWidget(new QLabel(QStringLiteral("Templates : "), this));
    cboTemplates = new QComboBox(this);
    cboTemplates->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The activated signal comes only from a choice by the user. With currentIndexChanged, the
    // clearing and refilling in RefreshTemplates would load templates by itself.
    connect(cboTemplates, &QComboBox::activated, this, &TfrmDLGOutputToText::cboTemplatesChange);
    tplRow->addWidget(cboTemplates);
    root->addLayout(tplRow);

    auto* outRow = new QHBoxLayout;
    outRow->addWidget(new QLabel(QStringLiteral("Output Filename : "), this));
    feFilename = new QLineEdit(this);
    feFilename->setPlaceholderText(QStringLiteral("Enter or select filename"));
    outRow->addWidget(feFilename);
    btnBrowse = new QToolButton(this);
    btnBrowse->setText(QStringLiteral("..."));
    connect(btnBrowse, &QToolButton::clicked, this, &TfrmDLGOutputToText::feFilenameBrowse);
    outRow->addWidget(btnBrowse);
    root->addLayout(outRow);

    root->addWidget(new QLabel(QStringLiteral("Macro's Help and Description"), this));
    memMacros = new QPlainTextEdit(this);
    memMacros->setReadOnly(true);
    memMacros->setPlainText(RenameMaskHelpLines().join(QLatin1Char('\n')));
    memMacros->setMaximumHeight(120);
    root->addWidget(memMacros);

    pcOptions = new QTabWidget(this);
    // File list.
    auto* filesTab = new QWidget;
    auto* filesLay = new QVBoxLayout(filesTab);
    // Kept as a member as well, because the constructor passes the whole bar to the job runner
    // along with the single controls.
    auto* filesBar = m_filesBar = new QToolBar(filesTab);
    auto fileTool = [this, filesBar](QStyle::StandardPixmap icon, const QString& tip, void (TfrmDLGOutputToText::*slot)()) {
        QAction* a = filesBar->addAction(style()->standardIcon(icon), QString());
        a->setToolTip(tip);
        connect(a, &QAction::triggered, this, slot);
    };
    fileTool(QStyle::SP_FileIcon, QStringLiteral("Add files"), &TfrmDLGOutputToText::actAddFilesExecute);
    fileTool(QStyle::SP_DirIcon, QStringLiteral("Add folder"), &TfrmDLGOutputToText::actAddFolderExecute);
    fileTool(QStyle::SP_FileDialogContentsView, QStringLiteral("Add from image list"), &TfrmDLGOutputToText::actAddListExecute);
    filesBar->addSeparator();
    fileTool(QStyle::SP_TrashIcon, QStringLiteral("Delete selected"), &TfrmDLGOutputToText::actDeleteExecute);
    fileTool(QStyle::SP_DialogResetButton, QStringLiteral("Clear"), &TfrmDLGOutputToText::actClearExecute);
    fileTool(QStyle::SP_MessageBoxWarning, QStringLiteral("Remove missing"), &TfrmDLGOutputToText::actRemoveMissingExecute);
    filesBar->addSeparator();
    fileTool(QStyle::SP_DialogSaveButton, QStringLiteral("Save to image list"), &TfrmDLGOutputToText::actSaveListExecute);
    filesLay->addWidget(filesBar);
    lbFiles = new QListWidget(filesTab);
    lbFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    filesLay->addWidget(lbFiles);
    pcOptions->addTab(filesTab, QStringLiteral("&File List"));

    // Builds the header and the footer tab alike. The memo parameter is a reference to the member
    // pointer, which is set here, so memHeader and memFooter are valid only after their call.
    auto memoTab = [this](const QString& title, QPlainTextEdit*& memo, const QString& loadTitle, const QString& saveTitle) {
        auto* tab = new QWidget;
        auto* lay = new QVBoxLayout(tab);
        memo = fixedMemo(tab);
        lay->addWidget(memo);
        auto* row = new QHBoxLayout;
        auto* load = new QPushButton(QStringLiteral("Load..."), tab);
        auto* save = new QPushButton(QStringLiteral("Save..."), tab);
        // A copy of the pointer for the two handlers, which run long after this helper has
        // returned.
        QPlainTextEdit* m = memo;
        connect(load, &QPushButton::clicked, this, [this, m, loadTitle] { loadMemo(m, loadTitle); });
        connect(save, &QPushButton::clicked, this, [this, m, saveTitle] { saveMemo(m, saveTitle); });
        row->addWidget(load);
        row->addWidget(save);
        row->addStretch();
        lay->addLayout(row);
        pcOptions->addTab(tab, title);
    };
    memoTab(QStringLiteral("Header"), memHeader, QStringLiteral("Load File in Header..."), QStringLiteral("Save Header To File..."));

    auto* maskTab = new QWidget;
    auto* maskLay = new QVBoxLayout(maskTab);
    chkTrim = new QCheckBox(QStringLiteral("Trim Output"), maskTab);
    maskLay->addWidget(chkTrim);
    memMask = fixedMemo(maskTab);
    // Without wrapping, each line on screen is one line of the mask, so the user can see where the
    // output will break.
    memMask->setLineWrapMode(QPlainTextEdit::NoWrap);
    memMask->setPlainText(kDefaultMask);
    maskLay->addWidget(memMask);
    pcOptions->addTab(maskTab, QStringLiteral("Masked Output Text (Per File)"));

    memoTab(QStringLiteral("Footer"), memFooter, QStringLiteral("Load File in Footer..."), QStringLiteral("Save Footer To File..."));
    root->addWidget(pcOptions, 1);

    auto* runRow = new QHBoxLayout;
    btnGo = new QPushButton(QStringLiteral("&Go"), this);
    // Push buttons in a dialog are auto-default, so Enter in the file name field could otherwise
    // start a run.
    btnGo->setAutoDefault(false);
    connect(btnGo, &QPushButton::clicked, this, &TfrmDLGOutputToText::actGoExecute);
    btnStop = new QPushButton(QStringLiteral("&Stop"), this);
    btnStop->setAutoDefault(false);
    btnStop->setEnabled(false);
    connect(btnStop, &QPushButton::clicked, this, &TfrmDLGOutputToText::actStopExecute);
    pBar = new QProgressBar(this);
    pBar->setRange(0, 100);
    pBar->setValue(0);
    runRow->addWidget(btnGo);
    runRow->addWidget(btnStop);
    runRow->addWidget(pBar, 1);
    root->addLayout(runRow);
    root->addWidget(MakeOkCancelPanel(this));
}

// ---- Definition -----------------------------------------------------------------------------

TOutputReport TfrmDLGOutputToText::CurrentReport() const
{
    // The report is the three texts and the trim flag. The file list and the output name are not
    // part of it, so saving and loading a definition leaves both out.
    TOutputReport r;
    r.Header = memoLines(memHeader);
    r.Mask = memoLines(memMask);
    r.Footer = memoLines(memFooter);
    r.Trim = chkTrim->isChecked();
    return r;
}

void TfrmDLGOutputToText::SetReport(const TOutputReport& report)
{
    setMemoLines(memHeader, report.Header);
    setMemoLines(memMask, report.Mask);
    setMemoLines(memFooter, report.Footer);
    chkTrim->setChecked(report.Trim);
}

// Shared by Open, the template box and the registration at the end. It brings the file list tab to
// the front but leaves the list as it is, since a definition holds no files.
void TfrmDLGOutputToText::LoadFromFile(const QString& path)
{
    pcOptions->setCurrentIndex(0);
    bindFile(path);
    TOutputReport r;
    QString error;
    if (!LoadOutputReport(path, r, &error))
        ShowWarning(kTitle, QStringLiteral("Could not read [") + path + QStringLiteral("] - ") + error);
    SetReport(r);
}

// Only a successful write binds the window to the path and clears Modified. After a failure both
// stay as they were, and the false result lets actSaveAsTemplateExecute stop early.
bool TfrmDLGOutputToText::SaveToFile(const QString& path)
{
    QString error;
    if (!SaveOutputReport(path, CurrentReport(), &error)) {
        ShowWarning(kTitle, QStringLiteral("Could not save [") + path + QStringLiteral("] - ") + error);
        return false;
    }
    bindFile(path);
    Modified = false;
    return true;
}

// The folder from the options wins; when it is empty, the Templates folder below the data folder
// is used. The result ends in a separator, so callers can append a file name directly.
QString TfrmDLGOutputToText::TemplateFolder() const
{
    const QString dir = !m_services.ProgramOptions().Dirs.TemplateDir.isEmpty()
                            ? m_services.ProgramOptions().Dirs.TemplateDir
                            : EnsureTrailingBackslash(m_services.DataFolder()) + QStringLiteral("Templates");
    return EnsureTrailingBackslash(dir);
}

// Lists the templates of the folder itself, without sub-folders. The suffix is compared without
// regard to case, which is needed because templates are saved as ".ofDot". The full path travels
// as item data and the box shows the bare name.
void TfrmDLGOutputToText::RefreshTemplates()
{
    cboTemplates->clear();
    QDirIterator it(TemplateFolder(), QDir::Files);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        if (fi.suffix().compare(QLatin1String("ofdot"), Qt::CaseInsensitive) == 0)
            cboTemplates->addItem(fi.completeBaseName(), fi.absoluteFilePath());
    }
    // Filling an empty box selects its first entry, which would look as if that template were
    // loaded.
    cboTemplates->setCurrentIndex(-1);
}

void TfrmDLGOutputToText::cboTemplatesChange(int index)
{
    if (index < 0)
        return;
    const QString file = cboTemplates->itemData(index).toString();
    if (QFileInfo(file).isFile())
        LoadFromFile(file);
    // Has to follow LoadFromFile, which binds the window to the template. With the name cleared,
    // Save asks for a new one instead of overwriting the template, and Modified makes closing
    // offer to save.
    bindFile(QString());
    Modified = true;
}

// The main window finds the open window of a definition file by this property.
void TfrmDLGOutputToText::bindFile(const QString& path)
{
    // The member and the property must stay equal, so the name is changed through this method
    // only.
    FileName = path;
    setProperty("jobFile", path);
}

// ---- File list ------------------------------------------------------------------------------

void TfrmDLGOutputToText::AddFile(const QString& path)
{
    // Keeps the list free of duplicates: with C:/a.png listed, c:/A.PNG is dropped silently. Paths
    // are compared as plain text, so two spellings of one file, such as with other slashes, count
    // as two. Each call walks the whole list, which makes adding very many files slow.
    for (int i = 0; i < lbFiles->count(); ++i)
        if (lbFiles->item(i)->text().compare(path, Qt::CaseInsensitive) == 0)
            return;
    lbFiles->addItem(path);
}

QStringList TfrmDLGOutputToText::FileList() const
{
    QStringList list;
    for (int i = 0; i < lbFiles->count(); ++i)
        list << lbFiles->item(i)->text();
    return list;
}

// Every way of adding files ends in AddFile, so the duplicate rule holds for picked files, folders
// and image lists alike.
void TfrmDLGOutputToText::actAddFilesExecute()
{
    const QStringList files = m_services.ChooseOpenFiles(QStringLiteral("Add files to Output Text..."), kKnownFormats,
                                                         documentFolder(m_services));
    for (const QString& f : files)
        AddFile(f);
}

void TfrmDLGOutputToText::actAddFolderExecute()
{
    const QString dir = m_services.ChooseFolder(QStringLiteral("Add files to file list..."), documentFolder(m_services));
    if (dir.isEmpty())
        return;
    // Asked after the folder is chosen, so a cancelled folder dialog brings no further question.
    const bool recurse = AskQuestion(QStringLiteral("Recursively search directory?")).IsYes();
    QStringList found;
    FindFiles(dir, found, knownExtensions(), recurse);
    for (const QString& f : std::as_const(found))
        AddFile(f);
}

void TfrmDLGOutputToText::actAddListExecute()
{
    const QString file = m_services.ChooseOpenFile(QStringLiteral("Add files from IVList..."), kListFilter,
                                                   documentFolder(m_services));
    if (file.isEmpty())
        return;
    QStringList list;
    // Read into a separate list first, so when the result is not Ok none of the entries reaches
    // the window.
    const ListFileResult r = LoadListFile(file, list);
    if (!r.Ok()) {
        ShowWarning(kTitle, r.Message);
        return;
    }
    for (const QString& f : std::as_const(list))
        AddFile(f);
}

void TfrmDLGOutputToText::actDeleteExecute()
{
    const QList<QListWidgetItem*> sel = lbFiles->selectedItems();
    // The empty selection is tested first, so the question appears only when there is something to
    // delete.
    if (sel.isEmpty() || AskQuestion(QStringLiteral("Are you sure?")).IsNo())
        return;
    // Deleting a QListWidgetItem also takes it out of its list, so no separate removal is needed.
    qDeleteAll(sel);
}

void TfrmDLGOutputToText::actClearExecute()
{
    if (AskQuestion(QStringLiteral("Are you sure?")).IsNo())
        return;
    lbFiles->clear();
}

void TfrmDLGOutputToText::actRemoveMissingExecute()
{
    if (AskQuestion(QStringLiteral("Are you sure?")).IsNo())
        return;
    int removed = 0;
    // Goes from the last row to the first because removing a row moves those after it up. With
    // rows 2 and 3 missing, a forward loop would remove 2 and then skip the old row 3, now at 2.
    for (int i = lbFiles->count() - 1; i >= 0; --i) {
        if (!QFileInfo::exists(lbFiles->item(i)->text())) {
            // takeItem hands the item over to the caller, so it has to be deleted here.
            delete lbFiles->takeItem(i);
            ++removed;
        }
    }
    if (removed > 0)
        QMessageBox::information(this, kTitle, IntToStrThousands(removed) + QStringLiteral(" - items removed!"));
}

void TfrmDLGOutputToText::actSaveListExecute()
{
    const QString file = BatchAskSaveName(m_services, this, QStringLiteral("Save files to IVList from slide show..."), kListFilter,
                                          QStringLiteral(".ivList"), documentFolder(m_services));
    if (file.isEmpty())
        return;
    m_services.SetBusy(true);
    const ListFileResult r = SaveListFile(file, FileList());
    // Busy is switched off before a possible warning, so the box does not appear while the program
    // still shows itself as busy.
    m_services.SetBusy(false);
    if (!r.Ok())
        ShowWarning(kTitle, r.Message);
}

// ---- Header and footer ----------------------------------------------------------------------

void TfrmDLGOutputToText::loadMemo(QPlainTextEdit* memo, const QString& title)
{
    const QString file = m_services.ChooseOpenFile(title, kTextFilter, documentFolder(m_services));
    if (file.isEmpty())
        return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowWarning(kTitle, QStringLiteral("Could not read [") + file + QStringLiteral("] - ") + f.errorString());
        return;
    }
    QString text = QString::fromUtf8(f.readAll());
    // The memo works with single line feeds. Dropping one final line end undoes what saveMemo adds
    // after the last line: "a\r\nb\r\n" becomes the two lines a and b, without an empty third.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    memo->setPlainText(text);
}

// Writes UTF-8 with a CR LF after every line, the last included, which loadMemo takes off again.
// An empty memo gives an empty file.
void TfrmDLGOutputToText::saveMemo(QPlainTextEdit* memo, const QString& title)
{
    const QString file = BatchAskSaveName(m_services, this, title, kTextFilter, QStringLiteral(".txt"), documentFolder(m_services));
    if (file.isEmpty())
        return;
    QByteArray bytes;
    for (const QString& l : memoLines(memo))
        bytes += l.toUtf8() + "\r\n";
    if (const WriteResult w = WriteFileAtomic(file, bytes); !w)
        ShowWarning(kTitle, QStringLiteral("Could not save [") + file + QStringLiteral("] - ") + w.message);
}

// ---- Output file name -----------------------------------------------------------------------

void TfrmDLGOutputToText::feFilenameBrowse()
{
    // Starts from the name already entered, so browsing again returns to the same place; otherwise
    // from the document folder.
    const QString start = feFilename->text().isEmpty() ? documentFolder(m_services) : feFilename->text();
    // The question below is this window's own, so the file dialog does not ask as well.
    const QString file = m_services.ChooseSaveFile(QStringLiteral("Output Filename"), kOutputFilter, start, false);
    if (file.isEmpty())
        return;
    if (QFileInfo::exists(file)) {
        if (AskQuestion(QStringLiteral("File Exist's, okay to overwrite")).IsNo()) {
            // A refusal also empties the field, so Go then does nothing until another name is
            // given.
            feFilename->clear();
            return;
        }
        // Remembers the consent for this very path, so Go does not ask a second time. A name that
        // does not exist yet needs no consent and is not recorded.
        m_acceptedOutput = file;
    }
    feFilename->setText(file);
}

// ---- Document buttons -----------------------------------------------------------------------

QString TfrmDLGOutputToText::askSaveName()
{
    // Offers the current file when the window is bound to one, else the document folder. An empty
    // result means that no name was chosen, and the callers then save nothing.
    return BatchAskSaveName(m_services, this, QStringLiteral("Create new Output to text report..."), kReportFilter,
                            QStringLiteral(".vtorf"), FileName.isEmpty() ? documentFolder(m_services) : FileName);
}

void TfrmDLGOutputToText::actNewExecute()
{
    lbFiles->clear();
    memHeader->clear();
    memMask->clear();
    memFooter->clear();
    // Unbinds before the name is asked for, so the save dialog starts in the document folder and
    // does not propose the previous definition.
    bindFile(QString());
    const QString file = askSaveName();
    if (!file.isEmpty())
        SaveToFile(file);
}

void TfrmDLGOutputToText::actOpenExecute()
{
    const QString file = m_services.ChooseOpenFile(QStringLiteral("Load Text Output"), kReportFilter,
                                                   documentFolder(m_services));
    if (!file.isEmpty())
        LoadFromFile(file);
}

// A window without a name, such as after choosing a template, goes through Save As; otherwise the
// bound file is written without a question.
void TfrmDLGOutputToText::actSaveExecute()
{
    if (FileName.isEmpty())
        actSaveAsExecute();
    else
        SaveToFile(FileName);
}

void TfrmDLGOutputToText::actSaveAsExecute()
{
    const QString file = askSaveName();
    if (!file.isEmpty())
        SaveToFile(file);
}

void TfrmDLGOutputToText::actSaveAsTemplateExecute()
{
    // Kept because SaveToFile binds the window to whatever it writes. The old name is put back
    // further down, so a later Save goes to the user's own file and not to the template.
    const QString previous = FileName;
    const QString def = previous.isEmpty() ? QString() : QFileInfo(previous).completeBaseName();
    QString name = StripInvalidFileChars(InputText(kTitle, QStringLiteral("Enter Template Name (No Ext) : "), def).trimmed());
    // Whatever follows the last dot is taken for an extension and replaced.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "monthly.v2" becomes "monthly", and ".x" becomes empty, which ends the command below like an
    // empty input.
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return;
    const QString folder = TemplateFolder();
    // The folder may not exist before the first template is saved; mkpath also creates missing
    // parents and does no harm when it is already there.
    QDir().mkpath(folder);
    const QString file = folder + name + QStringLiteral(".ofDot");
    if (QFileInfo::exists(file) && AskQuestion(QStringLiteral("Template exists, okay to overwrite")).IsNo())
        return;
    if (!SaveToFile(file))
        return;
    if (!previous.isEmpty())
        bindFile(previous);
    QMessageBox::information(this, kTitle, QStringLiteral("Saved Template To : [") + file + QLatin1Char(']'));
}

// ---- Run ------------------------------------------------------------------------------------

void TfrmDLGOutputToText::actGoExecute()
{
    if (Running())
        return;
    const QString outFile = feFilename->text().trimmed();
    if (outFile.isEmpty())
        return;
    // Overwriting needs no question when the file is absent or its path was accepted before, by
    // browsing, by an earlier Go or by a finished run. The comparison is exact, so the same file
    // typed with other capitals is asked about again.
    bool mayReplace = !QFileInfo::exists(outFile) || outFile == m_acceptedOutput;
    if (!mayReplace) {
        mayReplace = AskQuestion(QStringLiteral("File Exist's, okay to overwrite")).IsYes();
        if (!mayReplace) {
            m_services.ShowStatus(QStringLiteral("Not saved, [") + outFile + QStringLiteral("] was kept"));
            return;
        }
        m_acceptedOutput = outFile;
    }
    // Copies taken before the start. The run works on these and not on the controls, so changes
    // made in the window meanwhile affect the next run only.
    const QStringList files = FileList();
    const TOutputReport report = CurrentReport();
    // The highest value is the index of the last file: five files give 4. An empty list gives 0
    // instead of -1.
    m_job->ShowRange(qMax(0, int(files.size()) - 1));
    // Turns null when the window is destroyed, so a status message that arrives late finds no
    // window and is dropped.
    QPointer<TfrmDLGOutputToText> self(this);
    m_job->Start<TOutputToTextResult>(
        [report, files, outFile, mayReplace, self](const TJobContext& job) {
            TOutputToTextCallbacks cb;
            cb.Progress = [&job, self](int i, int count, const QString& path) {
                // The text is put together before Notify, so the notification carries a finished
                // string and touches the window only to show it.
                const QString text = QStringLiteral("Outputing... [") + QFileInfo(path).fileName() + QStringLiteral("]...[")
                                     + IntToStrThousands(i) + QStringLiteral(" of ") + IntToStrThousands(count) + QLatin1Char(']');
                job.Progress(i);
                job.Notify([self, text] {
                    if (self)
                        self->m_services.ShowStatus(text);
                });
            };
            return RunOutputToText(report, files, outFile, mayReplace, job.StopFlag(), cb);
        },
        [this, outFile](TOutputToTextResult& r) { finishRun(r, outFile); });
}

// Only asks for the end. The run sees it through the stop flag passed to RunOutputToText, and the
// window learns the outcome in finishRun as usual.
void TfrmDLGOutputToText::actStopExecute()
{
    m_job->Stop();
}

void TfrmDLGOutputToText::finishRun(const TOutputToTextResult& r, const QString& outFile)
{
    // Stored before runFinished is emitted, so whoever handles the signal can already read the
    // result of this run.
    m_lastResult = r;
    if (r.Written) {
        // The report is this window's own output: a later Go may replace it without asking.
        m_acceptedOutput = outFile;
        QString text = QStringLiteral("Saved to [") + outFile + QLatin1Char(']');
        // Files that could not be read do not prevent the report: it is still written, and the
        // status line adds their number.
        if (!r.Problems.isEmpty())
            text += QStringLiteral(" - [") + IntToStrThousands(r.Problems.size()) + QStringLiteral("] files could not be read");
        m_services.ShowStatus(text);
    } else if (r.Stopped) {
        m_services.ShowStatus(QStringLiteral("Stopped, nothing saved to [") + outFile + QLatin1Char(']'));
    } else {
        m_services.ShowStatus(r.Error);
    }
    // Emitted before the warnings below, so a listener does not depend on someone closing a
    // message box first.
    emit runFinished();
    // A close asked for during the run closes the window now; the outcome is on the status line.
    if (m_job->CloseAsked())
        return;
    // Stopping is the user's own choice and brings no error box. For unreadable files the box
    // names the first 20: with 25 problems it shows 20 lines and then "...".
    if (!r.Written && !r.Stopped)
        ShowWarning(kTitle, r.Error);
    else if (!r.Problems.isEmpty())
        ShowWarning(kTitle, QStringLiteral("These files could not be read; their lines have empty values:\n")
                                + r.Problems.mid(0, 20).join(QLatin1Char('\n'))
                                + (r.Problems.size() > 20 ? QStringLiteral("\n...") : QString()));
}

// ---- Closing --------------------------------------------------------------------------------

void TfrmDLGOutputToText::done(int r)
{
    // While a run goes on it is stopped; it ends at its next file, then the window closes.
    if (!m_job->MayClose())
        return;
    // Comes after the running check, so the question to save is not put while a run is still being
    // stopped.
    askSaveOnClose();
    QDialog::done(r);
}

void TfrmDLGOutputToText::closeEvent(QCloseEvent* e)
{
    if (!m_job->MayClose()) {
        // Ignoring the event keeps the window open for now; the runner remembers the request,
        // which finishRun sees as CloseAsked.
        e->ignore();
        return;
    }
    // The base class goes on to reject and so to done, which asks again; by then Modified is false
    // and that second call returns at once.
    askSaveOnClose();
    QDialog::closeEvent(e);
}

void TfrmDLGOutputToText::askSaveOnClose()
{
    // Asked once: clearing the flag first keeps a second close path from asking again.
    if (!Modified)
        return;
    Modified = false;
    if (AskQuestion(QStringLiteral("File is modified, save first?")).IsYes())
        actSaveExecute();
}

// ---- Registration ---------------------------------------------------------------------------

void RegisterOutputToText()
{
    // Registers a factory that makes a window on request. An empty job file gives a fresh window
    // with the default mask, otherwise the definition is loaded right after construction. The
    // window deletes itself when closed, so the caller must not keep the bare pointer beyond that.
    RegisterJobDialog(kOutputToTextTag, [](IVistrelServices& services, QWidget* parent, const QString& jobFile) -> QWidget* {
        auto* dlg = new TfrmDLGOutputToText(services, parent);
        dlg->setWindowFlag(Qt::Window);
        // A closed window goes away, also when shown modally.
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        if (!jobFile.isEmpty())
            dlg->LoadFromFile(jobFile);
        return dlg;
    });
}
