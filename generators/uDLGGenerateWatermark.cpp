/*
 * Asks for a list of images, a watermark picture and the way to place and store it, then runs the
 * watermarking as a job with progress. The dialog fills itself from the settings it is given and
 * writes them back whenever it closes. After acceptance the command prepares a TWatermarkJob, asks
 * about outputs that would land on their own source, and passes the job to StartGeneratorJob. The
 * closing function turns the counts in the result into a status line and, if something failed or
 * was skipped, a warning with details.
 */
#include "uDLGGenerateWatermark.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/uBigIni.h"
#include "foundation/uFileUtils.h"
#include "foundation/uSettings.h"
#include "foundation/uTextUtils.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"
#include "uGeneratorFileList.h"

namespace {
const QString kTitle = QStringLiteral("Generate Watermarked Images");

// The field takes the spare width and the button keeps its own. The row has no parent here; the
// form layout it is added to takes ownership.
QHBoxLayout* withButton(QLineEdit* edit, QToolButton* button)
{
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(button);
    return row;
}
}

// Only a reference to ini is stored, and done writes through it, so the settings object must
// outlive the dialog.
TfrmDLGWatermark::TfrmDLGWatermark(IVistrelServices& services, TBigIniFile& ini, QWidget* parent)
    : QDialog(parent), m_services(services), m_ini(ini)
{
    setObjectName(QStringLiteral("frmDLGWatermark"));
    setWindowTitle(kTitle);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(900, 480);
    FileList = new TGeneratorFileList(m_services, this);

    auto* markBox = new QGroupBox(QStringLiteral("Watermark Image"), this);
    auto* markForm = new QFormLayout(markBox);
    feWatermark = new QLineEdit(markBox);
    feWatermark->setObjectName(QStringLiteral("feWatermark"));
    feWatermark->setToolTip(QStringLiteral("Enter filename or click button to browse"));
    auto* browseMark = new QToolButton(markBox);
    browseMark->setText(QStringLiteral("..."));
    connect(browseMark, &QToolButton::clicked, this, [this] {
        const QString f = m_services.ChooseOpenFile(QStringLiteral("Select Watermark Image"),
                                                    QStringLiteral("PNG Images|*.png"), feWatermark->text());
        // A cancelled question gives an empty name and must not wipe the field. The folder button
        // below follows the same rule.
        if (!f.isEmpty())
            feWatermark->setText(f);
    });
    markForm->addRow(QStringLiteral("Watermark (PNG Image) : "), withButton(feWatermark, browseMark));
    sbAlpha = new QScrollBar(Qt::Horizontal, markBox);
    sbAlpha->setObjectName(QStringLiteral("sbAlpha"));
    sbAlpha->setRange(0, 255);
    lblAlpha = new QLabel(markBox);
    connect(sbAlpha, &QScrollBar::valueChanged, lblAlpha, [this](int v) { lblAlpha->setText(QString::number(v)); });
    auto* alphaRow = new QHBoxLayout;
    alphaRow->addWidget(sbAlpha, 1);
    alphaRow->addWidget(lblAlpha);
    markForm->addRow(QStringLiteral("Opacity : "), alphaRow);

    auto* posBox = new QGroupBox(QStringLiteral("Positioning"), this);
    auto* posForm = new QFormLayout(posBox);
    cboPosition = new QComboBox(posBox);
    cboPosition->setObjectName(QStringLiteral("cboPosition"));
    // The index in this list is what gets stored as the position, and likewise for the output
    // format, so reordering the names would change the meaning of saved settings.
    cboPosition->addItems(WatermarkPositionNames());
    posForm->addRow(QStringLiteral("Position : "), cboPosition);

    auto* outBox = new QGroupBox(QStringLiteral("Output"), this);
    auto* outForm = new QFormLayout(outBox);
    cboType = new QComboBox(outBox);
    cboType->setObjectName(QStringLiteral("cboType"));
    cboType->addItems(WatermarkTypeNames());
    outForm->addRow(QStringLiteral("Output Format : "), cboType);
    deOutput = new QLineEdit(outBox);
    deOutput->setObjectName(QStringLiteral("deOutput"));
    auto* browseOut = new QToolButton(outBox);
    browseOut->setText(QStringLiteral("..."));
    connect(browseOut, &QToolButton::clicked, this, [this] {
        const QString d = m_services.ChooseFolder(QStringLiteral("Select output directory"), deOutput->text());
        if (!d.isEmpty())
            deOutput->setText(d);
    });
    outForm->addRow(QStringLiteral("Output To : "), withButton(deOutput, browseOut));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* side = new QWidget(this);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(markBox);
    sideLayout->addWidget(posBox);
    sideLayout->addWidget(outBox);
    sideLayout->addStretch();
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(FileList);
    split->addWidget(side);
    split->setStretchFactor(0, 1);
    split->setSizes({500, 400});
    auto* root = new QVBoxLayout(this);
    root->addWidget(split, 1);
    root->addWidget(buttons);

    TWatermarkSettings s;
    s.Read(m_ini);
    feWatermark->setText(s.Watermark);
    sbAlpha->setValue(s.Alpha);
    // Needed beside the signal: a new scroll bar already stands at 0, so a stored opacity of 0
    // causes no valueChanged and the label would stay empty.
    lblAlpha->setText(QString::number(s.Alpha));
    // A stored index outside the list, such as 99 or -1, falls back to entry 3 here and to entry 0
    // for the format, so both boxes always have a selection.
    cboPosition->setCurrentIndex(s.Position >= 0 && s.Position < cboPosition->count() ? s.Position : 3);
    cboType->setCurrentIndex(s.Type >= 0 && s.Type < cboType->count() ? s.Type : 0);
    deOutput->setText(s.OutputDir);

    // Polling also notices changes on disk: if the watermark file or the output folder vanishes
    // while the dialog is open, OK is disabled within about 250 ms.
    tmrUpdate = new QTimer(this);
    tmrUpdate->setInterval(250);
    connect(tmrUpdate, &QTimer::timeout, this, [this] { btnOK->setEnabled(InputsComplete()); });
    tmrUpdate->start();
    btnOK->setEnabled(InputsComplete());
}

// The list widget is the sole holder of the files; these three methods only pass the calls on to
// it.
void TfrmDLGWatermark::AddFile(const QString& path) { FileList->AddFile(path); }
bool TfrmDLGWatermark::IsListed(const QString& path) const { return FileList->IsListed(path); }
QStringList TfrmDLGWatermark::Files() const { return FileList->Files(); }

// Reads back the same five fields that the constructor filled. Used both for saving in done and
// for building the job after the dialog has closed.
TWatermarkSettings TfrmDLGWatermark::Settings() const
{
    TWatermarkSettings s;
    s.Watermark = feWatermark->text();
    s.Alpha = sbAlpha->value();
    s.Position = cboPosition->currentIndex();
    s.Type = cboType->currentIndex();
    s.OutputDir = deOutput->text();
    return s;
}

// Existence is checked, not just text: the mark must be a file and the output a folder. The number
// of listed images plays no part.
bool TfrmDLGWatermark::InputsComplete() const
{
    const QString mark = feWatermark->text().trimmed(), out = deOutput->text().trimmed();
    return !mark.isEmpty() && QFileInfo(mark).isFile() && !out.isEmpty() && QFileInfo(out).isDir();
}

// Accept, reject and closing the window all end here, so the settings are saved on Cancel too. A
// failed save is only mentioned in the status line and does not keep the dialog open.
void TfrmDLGWatermark::done(int result)
{
    tmrUpdate->stop();
    Settings().Write(m_ini);
    if (!m_ini.UpdateFile())
        m_services.ShowStatus(QStringLiteral("The settings could not be saved."));
    QDialog::done(result);
}

void actGeneratorWatermarkExecute(IVistrelServices& w)
{
    // Declared before the dialog, and therefore destroyed after it, because the dialog writes to
    // this object when it closes.
    TSettingsFile iniStore(w.ProgramOptions().ConfigFile);
    TfrmDLGWatermark dlg(w, iniStore.Ini(), w.ParentWidget());
    for (const QString& f : w.ActivePageSelection())
        dlg.AddFile(f);
    if (w.ExecDialog(dlg) != QDialog::Accepted)
        return;
    TWatermarkJob prepared(dlg.Settings(), dlg.Files());
    // Checks come before any work: if preparing fails, its message is shown and no job is started.
    // The clashes are asked for only once this has succeeded.
    if (!prepared.Prepare()) {
        w.Warn(prepared.Result().Message);
        return;
    }
    const int fileCount = int(dlg.Files().size());
    bool replaceSources = false;
    // A clash is an output that would overwrite its own source. At most five names go into the
    // question: seven clashes show five names and then "...".
    if (const QStringList clashes = prepared.SourceClashes(); !clashes.isEmpty()) {
        QString names;
        for (int i = 0; i < qMin(5, int(clashes.size())); ++i)
            names += QStringLiteral("\n") + QFileInfo(clashes[i]).fileName();
        if (clashes.size() > 5)
            names += QStringLiteral("\n...");
        // Only the answer 6 allows replacing. Every other answer, like having no clash at all,
        // leaves the flag false.
        replaceSources = w.Ask(QStringLiteral("[") + IntToStrThousands(clashes.size())
                               + QStringLiteral("] watermarked file(s) would replace their own source image:") + names
                               + QStringLiteral("\n\nReplace the source images (the originals go to the trash)? "
                                                "No leaves them untouched and skips these files."))
                         == 6;
    }
    // The prepared job is moved to shared storage so that it survives the return of this command;
    // prepared must not be used after this line.
    auto job = std::make_shared<TWatermarkJob>(std::move(prepared));
    auto result = std::make_shared<TWatermarkResult>();
    StartGeneratorJob(
        w, QStringLiteral("Watermarking %1 image(s)...").arg(fileCount),
        [job, replaceSources, result](TGeneratorProgress& progress) { *result = job->Run(replaceSources, &progress); },
        [&w, result] {
            // Zero counts are left out of the text. Eight written, one failed and two skipped read
            // "Watermarked Images: 8 written, 1 failed, 2 skipped to keep their source".
            const TWatermarkResult& r = *result;
            QString summary = QStringLiteral("Watermarked Images: %1 written").arg(r.Written.size());
            if (r.Failed)
                summary += QStringLiteral(", %1 failed").arg(r.Failed);
            if (r.Skipped)
                summary += QStringLiteral(", %1 skipped to keep their source").arg(r.Skipped);
            if (r.status == TWatermarkResult::Status::Stopped)
                summary += QStringLiteral(" - ") + r.Message;
            w.ShowStatus(summary);
            if (r.Failed || r.Skipped) {
                QStringList failures;
                for (const QString& line : std::as_const(r.Log))
                    if (line.startsWith(QLatin1String("Not written")))
                        failures << line;
                QStringList shown = failures.mid(0, 20);
                if (failures.size() > 20)
                    shown << QStringLiteral("...");
                w.Warn(summary + QStringLiteral(".\n\n") + shown.join(QLatin1Char('\n')));
            }
        });
}
