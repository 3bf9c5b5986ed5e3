/*
 * Two commands act on the files selected in the active page: one writes a CSV list of chosen
 * columns, the other packs the files into a ZIP archive. The list command loads its options from
 * the settings file, lets the dialog edit them, stores them again and only then starts the work.
 * Both commands hand StartGeneratorJob a work function and a finishing function, which share their
 * outcome through a shared pointer because the command itself may have returned by then. The
 * finishing function reports a stop or a failure, or offers to open what was made. In the dialog
 * each option is a tick box known only by its list and row number, so the order of the captions is
 * part of the contract.
 */
#include "uDLGFileList.h"

#include "foundation/uDLGCSVViewer.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/uBigIni.h"
#include "foundation/uFileUtils.h"
#include "foundation/uSettings.h"
#include "foundation/uTextUtils.h"
#include "shell/uFramePage.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"
#include "uGeneratorRun.h"

namespace {
// The row order given in items is what SetOptions and Options later use as an index, so a caption
// inserted in the middle shifts the meaning of the rows after it. Rows start unticked until
// SetOptions fills them.
QListWidget* checkList(QWidget* parent, const char* name, const QStringList& items)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    // Dark rows with white text; the palette (not a style sheet) keeps the tick boxes drawn.
    QPalette pal = l->palette();
    pal.setColor(QPalette::Base, QColor(0x30, 0x30, 0x30));
    pal.setColor(QPalette::Text, Qt::white);
    pal.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    pal.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(pal);
    l->setFrameShape(QFrame::NoFrame);
    for (const QString& text : items) {
        auto* it = new QListWidgetItem(text, l);
        // Setting the flags outright drops the default selectable flag: a row can be ticked, but
        // never highlighted or edited.
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
    // Has to follow the loop, since the row height is measured from the first item. With rows of
    // 20 pixels, a list of three gets 3 * 20 + 6 = 66 pixels and so shows its rows without
    // scrolling.
    l->setFixedHeight(l->sizeHintForRow(0) * int(items.size()) + 6);
    return l;
}
// QListWidget::item gives null for a row that does not exist, and it is dereferenced here and in
// tick, so i must be a row made by checkList.
bool ticked(const QListWidget* l, int i) { return l->item(i)->checkState() == Qt::Checked; }
void tick(QListWidget* l, int i, bool on) { l->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }

// The replaceable OpenWithDesktop wins when it is set; otherwise the path goes to the desktop as a
// file URL. Folders work the same way, which the archive command uses.
void openExternally(const QString& path)
{
    if (OpenWithDesktop)
        OpenWithDesktop(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
}

// Builds the lists, the output field and the buttons, but loads no settings: until SetOptions is
// called every box is unticked and the browse button has no start folder.
TfrmDLGFileList::TfrmDLGFileList(IVistrelServices& services, QWidget* parent) : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("frmDLGFileList"));
    setWindowTitle(QStringLiteral("Generate :: Filelist"));
    auto* root = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Generate File List"), this);
    heading->setStyleSheet(QStringLiteral("QLabel { background: white; color: navy; font-weight: bold; padding: 8px; }"));
    root->addWidget(heading);
    auto* form = new QFormLayout;
    lbHeader = checkList(this, "lbHeader", {QStringLiteral("Include CSV Header ?")});
    lbFilenames = checkList(this, "lbFilenames",
                            {QStringLiteral("Include ? "), QStringLiteral("Include Path ? "),
                             QStringLiteral("Swap \"\\\" for \"/\" ?")});
    lbSize = checkList(this, "lbSize", {QStringLiteral("Include File Size ? "), QStringLiteral("Output in Bytes")});
    lbFileType = checkList(this, "lbFileType", {QStringLiteral("Include File Type ? ")});
    lbDates = checkList(this, "lbDates", {QStringLiteral("Date Created ?"), QStringLiteral("Date Modified ?")});
    lbHashes = checkList(this, "lbHashes", {QStringLiteral("MD5"), QStringLiteral("SHA1"), QStringLiteral("CRC32")});
    lbCopyToClipboard = checkList(this, "lbCopyToClipboard", {QStringLiteral("Copy to Clipboard ? ")});
    const std::pair<const char*, QListWidget*> rows[] = {
        {"Header : ", lbHeader}, {"Filenames : ", lbFilenames}, {"Size : ", lbSize}, {"Type : ", lbFileType},
        {"Dates : ", lbDates},   {"Hashes : ", lbHashes},       {"To Clipboard : ", lbCopyToClipboard}};
    // The captions are paired with the lists in one table, so the order of the table is the order
    // of the rows on screen.
    for (const auto& [caption, list] : rows) {
        auto* label = new QLabel(QString::fromLatin1(caption), this);
        label->setStyleSheet(QStringLiteral("font-weight: bold;"));
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        form->addRow(label, list);
    }
    feFilename = new QLineEdit(this);
    feFilename->setObjectName(QStringLiteral("feFilename"));
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, [this] {
        QString f = m_services.ChooseSaveFile(QStringLiteral("Output File List To..."),
                                              QStringLiteral("Comma Seperated Values|*.csv"),
                                              AddTrailingBackslash(m_initialDir), true);
        // An empty name means the question was cancelled; the name already in the field stays.
        if (f.isEmpty())
            return;
        // The extension is added only when the chosen name has none: "list" becomes "list.csv",
        // while "list.txt" is kept as it is.
        if (QFileInfo(f).suffix().isEmpty())
            f += QStringLiteral(".csv");
        feFilename->setText(f);
    });
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(feFilename, 1);
    fileRow->addWidget(browse);
    auto* outLabel = new QLabel(QStringLiteral("Output : "), this);
    outLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
    form->addRow(outLabel, fileRow);
    root->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);
    resize(460, sizeHint().height());

    // Polling four times a second replaces change signals from seven lists and the name field. The
    // direct call below sets the button at once, so OK is not wrongly enabled during the first 250
    // ms.
    sysUpdate = new QTimer(this);
    sysUpdate->setInterval(250);
    connect(sysUpdate, &QTimer::timeout, this, [this] { btnOK->setEnabled(InputsComplete()); });
    sysUpdate->start();
    btnOK->setEnabled(InputsComplete());
}

// Mirror image of Options: the same list and row must stand for the same field in both, so a new
// option needs a line in each. The output file name is not part of the options and is left alone.
void TfrmDLGFileList::SetOptions(const TFileListOptions& o)
{
    tick(lbHeader, 0, o.Header);
    tick(lbFilenames, 0, o.IncludeFilename);
    tick(lbFilenames, 1, o.IncludeFilenamePath);
    tick(lbFilenames, 2, o.SwitchPath);
    tick(lbSize, 0, o.IncludeSize);
    tick(lbSize, 1, o.SizeBytes);
    tick(lbFileType, 0, o.IncludeFileType);
    tick(lbDates, 0, o.IncludeCreated);
    tick(lbDates, 1, o.IncludeModified);
    tick(lbHashes, 0, o.IncludeMD5);
    tick(lbHashes, 1, o.IncludeSHA1);
    tick(lbHashes, 2, o.IncludeCRC32);
    tick(lbCopyToClipboard, 0, o.CopyToClipboard);
    // No widget shows this folder. It is kept for the browse button and handed back unchanged by
    // Options.
    m_initialDir = o.InitialDir;
    btnOK->setEnabled(InputsComplete());
}

TFileListOptions TfrmDLGFileList::Options() const
{
    TFileListOptions o;
    o.Header = ticked(lbHeader, 0);
    o.IncludeFilename = ticked(lbFilenames, 0);
    o.IncludeFilenamePath = ticked(lbFilenames, 1);
    o.SwitchPath = ticked(lbFilenames, 2);
    o.IncludeSize = ticked(lbSize, 0);
    o.SizeBytes = ticked(lbSize, 1);
    o.IncludeFileType = ticked(lbFileType, 0);
    o.IncludeCreated = ticked(lbDates, 0);
    o.IncludeModified = ticked(lbDates, 1);
    o.IncludeMD5 = ticked(lbHashes, 0);
    o.IncludeSHA1 = ticked(lbHashes, 1);
    o.IncludeCRC32 = ticked(lbHashes, 2);
    o.CopyToClipboard = ticked(lbCopyToClipboard, 0);
    o.InitialDir = m_initialDir;
    return o;
}

// A name of blanks counts as none. The ticks are read afresh through Options, so the answer always
// matches what an accepted dialog would deliver.
bool TfrmDLGFileList::InputsComplete() const
{
    return !feFilename->text().trimmed().isEmpty() && Options().AnyOutput();
}

// Runs the list from question to result: read settings, ask, save settings, collect the files,
// start the job. A cancelled dialog returns before the save, so changed ticks are forgotten.
void actGenerateFileListExecute(IVistrelServices& w)
{
    TfrmDLGFileList dlg(w, w.ParentWidget());
    TFileListOptions o;
    {
        // The inner block closes this settings object before the dialog opens. A second one is
        // opened for writing after the dialog, so none is held while the user is thinking.
        TSettingsFile iniStore(w.ProgramOptions().ConfigFile);
        o.Read(iniStore.Ini(), w.ProgramOptions().Dirs.DocumentDir);
    }
    dlg.SetOptions(o);
    if (w.ExecDialog(dlg) != QDialog::Accepted)
        return;
    const QString file = dlg.feFilename->text().trimmed();
    o = dlg.Options();
    // The folder of the chosen file replaces the one that was loaded, so the next browse starts
    // there: "/home/a/list.csv" stores "/home/a/".
    o.InitialDir = AddTrailingBackslash(QFileInfo(file).absolutePath());
    {
        TSettingsFile iniStore(w.ProgramOptions().ConfigFile);
        o.Write(iniStore.Ini());
        // Failing to save the settings is reported in the status line only; the list is still
        // made.
        if (!iniStore.SaveNow())
            w.ShowStatus(QStringLiteral("Could not save settings: ") + iniStore.LastError());
    }
    const QStringList files = w.ActivePageSelection();
    // Held by both functions below, so the result outlives this command. The other values are
    // captured by copy, but w by reference, so the services object must live until the job has
    // finished.
    auto result = std::make_shared<TFileListResult>();
    StartGeneratorJob(
        w, QStringLiteral("Listing %1 file(s)...").arg(files.size()),
        [file, files, o, result](TGeneratorProgress& progress) { *result = WriteFileList(file, files, o, &progress); },
        [&w, file, o, result] {
            // A stop is a choice of the user and gets a quiet status line; a write error gets a
            // warning. Both return before the clipboard is touched.
            if (result->status == TFileListResult::Status::Stopped) {
                w.ShowStatus(QStringLiteral("The file list was stopped; nothing was written"));
                return;
            }
            if (result->status == TFileListResult::Status::WriteError) {
                w.Warn(QStringLiteral("The file list could not be written:\n") + result->Message);
                return;
            }
            if (o.CopyToClipboard)
                QGuiApplication::clipboard()->setText(result->Text);
            const QString name = QFileInfo(file).fileName();
            // The answer 6 opens the file outside the program; any other answer shows it in the
            // program's own CSV viewer.
            if (w.Ask(QStringLiteral("Would you like to open [") + name + QStringLiteral("], in default external viewer?")) == 6)
                openExternally(file);
            else
                ShowCSVViewer(w, QStringLiteral("File List"), file);
        });
}

// Traced examples: "/home/a/photos/" gives "photos.zip", "/a/b.tar.gz" gives "b.tar.zip" because
// only the last extension goes, and an empty path gives plain ".zip". Only the forward slash
// counts as a separator.
QString ProposedArchiveName(const QString& pagePath)
{
    QString name = pagePath;
    // Trailing slashes would leave an empty last part. The size test keeps a lone "/" from being
    // cut to nothing, though its name still comes out empty.
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name + QStringLiteral(".zip");
}

void actGenerateArchiveExecute(IVistrelServices& w)
{
    const QStringList files = w.ActivePageSelection();
    recDirOptions& dirs = w.ProgramOptions().Dirs;
    // Without an active page the proposal is built from an empty path, which leaves just ".zip" in
    // the last export folder.
    const QString proposed = AddTrailingBackslash(dirs.LastExportDir) + ProposedArchiveName(w.ActivePage() ? w.ActivePage()->GetFileName() : QString());
    QString archive = w.ChooseSaveFile(QStringLiteral("Generate Archive for [") + IntToStrThousands(files.size())
                                           + QStringLiteral("] Files..."),
                                       QStringLiteral("Zip Archives|*.zip"), proposed, true);
    if (archive.isEmpty())
        return;
    if (QFileInfo(archive).suffix().isEmpty())
        archive += QStringLiteral(".zip");
    // dirs refers to the program's own options, so this changes them directly. It happens before
    // the job starts, so the folder is remembered even when the archive then fails or is stopped.
    dirs.LastExportDir = AddTrailingBackslash(QFileInfo(archive).absolutePath());
    const QString name = QFileInfo(archive).fileName();
    w.ShowStatus(QStringLiteral("Making [") + name + QStringLiteral("]..."));
    // The stopped flag tells a stop by the user from a real failure, because the result alone is
    // only asked whether it is ok.
    struct Outcome {
        ZipResult result;
        bool stopped = false;
    };
    auto outcome = std::make_shared<Outcome>();
    StartGeneratorJob(
        w, QStringLiteral("Making [") + name + QStringLiteral("]..."),
        [archive, files, outcome](TGeneratorProgress& progress) {
            progress.Total = int(files.size());
            // The callback passes the count on to the progress display, and its return value
            // steers the run: false asks the archiver to end. Stop is read once and kept, so the
            // value returned and the value remembered cannot differ.
            outcome->result = ZipFilesWithProgress(archive, files, [&](int done) {
                progress.Done = done;
                outcome->stopped = progress.Stop.load();
                return !outcome->stopped;
            }, true);
        },
        [&w, archive, name, outcome] {
            // Success is tested first: an archive that was finished counts as made even if a stop
            // was asked for at the last moment.
            if (!outcome->result.ok) {
                if (outcome->stopped)
                    w.ShowStatus(QStringLiteral("Stopped: [") + name + QStringLiteral("] was not made"));
                else
                    w.Warn(QStringLiteral("The archive [") + name + QStringLiteral("] could not be made:\n")
                           + outcome->result.message);
                return;
            }
            w.ShowStatus(QStringLiteral("Made [") + name + QStringLiteral("]."));
            // The answer 6 opens the archive itself; any other answer opens the folder it lies in.
            if (w.Ask(QStringLiteral("Open Created File?")) == 6)
                openExternally(archive);
            else
                openExternally(AddTrailingBackslash(QFileInfo(archive).absolutePath()));
        });
}
