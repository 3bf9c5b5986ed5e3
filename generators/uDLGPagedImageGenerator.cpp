/*
 * Collects an ordered list of images and writes them as pages of one TIFF or frames of one
 * animated GIF. The type index, 0 for TIFF and 1 for GIF, runs through everything: it picks the
 * save filter, goes into PagedImageOutputName, is kept in the ini and selects the writer. The
 * command fills the list from the active page's selection, checks the input after the dialog
 * closes, and starts a job whose second callback reports the outcome from a shared result.
 */
#include "uDLGPagedImageGenerator.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"
#include "uGeneratorFileList.h"

namespace {
const QString kSection = QStringLiteral("Dialogs");
const QString kTitle = QStringLiteral("Paged Image Generator");
}

TfrmDLGPagedImageGenerator::TfrmDLGPagedImageGenerator(IVistrelServices& services, TBigIniFile& ini, QWidget* parent)
    : QDialog(parent), m_services(services), m_ini(ini)
{
    setObjectName(QStringLiteral("frmDLGPagedImageGenerator"));
    setWindowTitle(QStringLiteral("Generate Paged Image"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(760, 480);
    FileList = new TGeneratorFileList(m_services, this);
    cboType = new QComboBox(this);
    cboType->setObjectName(QStringLiteral("cboType"));
    cboType->addItems({QStringLiteral("TIFF Image"), QStringLiteral("Animated GIF")});
    feOutput = new QLineEdit(this);
    feOutput->setObjectName(QStringLiteral("feOutput"));
    feOutput->setToolTip(QStringLiteral("Enter filename or click button to browse"));
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("Click to Browse"));
    // m_filter is read at the click, so the save dialog offers the type selected at that moment. A
    // cancelled choice leaves the old name in place.
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString f = m_services.ChooseSaveFile(QStringLiteral("Save Paged Image As..."), m_filter, feOutput->text(), true);
        if (!f.isEmpty())
            feOutput->setText(PagedImageOutputName(f, cboType->currentIndex()));
    });
    auto* outRow = new QHBoxLayout;
    outRow->addWidget(feOutput, 1);
    outRow->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Output Type : "), cboType);
    form->addRow(QStringLiteral("Output File : "), outRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* root = new QVBoxLayout(this);
    root->addWidget(FileList, 1);
    root->addLayout(form);
    root->addWidget(buttons);

    // The stored name goes in before cboTypeChange runs, so that it is adapted to the restored
    // type.
    feOutput->setText(m_ini.ReadString(kSection, QStringLiteral("PagedImageGenerator_Filename"), QString()));
    const int type = m_ini.ReadInteger(kSection, QStringLiteral("PagedImageGenerator_Type"), 0);
    // Any stored type other than 1 becomes TIFF, e.g. 7 gives index 0. cboTypeChange is then
    // called directly because setCurrentIndex(0) on a box already at 0 emits no signal, and
    // m_filter would stay empty.
    cboType->setCurrentIndex(type == 1 ? 1 : 0);
    cboTypeChange();
    connect(cboType, &QComboBox::currentIndexChanged, this, &TfrmDLGPagedImageGenerator::cboTypeChange);
}

void TfrmDLGPagedImageGenerator::cboTypeChange()
{
    const int type = cboType->currentIndex();
    // A combo box with no selection reports -1; filter and name then stay as they are.
    if (type != 0 && type != 1)
        return;
    m_filter = type == 0 ? QStringLiteral("TIFF Files|*.tif;*.tiff") : QStringLiteral("Animated GIF Files|*.gif");
    // A blank name is left alone, so a type change does not put text into an empty field.
    if (!feOutput->text().trimmed().isEmpty())
        feOutput->setText(PagedImageOutputName(feOutput->text(), type));
}

void TfrmDLGPagedImageGenerator::AddFile(const QString& path) { FileList->AddFile(path); }
bool TfrmDLGPagedImageGenerator::IsListed(const QString& path) const { return FileList->IsListed(path); }
QStringList TfrmDLGPagedImageGenerator::Files() const { return FileList->Files(); }

// Runs for OK and Cancel alike, so the name and type come back next time even after a cancel. The
// write happens before the base call closes the dialog, and its failure is reported without
// stopping the close.
void TfrmDLGPagedImageGenerator::done(int result)
{
    m_ini.WriteString(kSection, QStringLiteral("PagedImageGenerator_Filename"), feOutput->text());
    m_ini.WriteInteger(kSection, QStringLiteral("PagedImageGenerator_Type"), cboType->currentIndex());
    if (!m_ini.UpdateFile())
        m_services.ShowStatus(QStringLiteral("The settings could not be saved."));
    QDialog::done(result);
}

void actGeneratorPagedImageExecute(IVistrelServices& w)
{
    // Must outlive dlg, which keeps a reference to this ini and writes to it when it closes.
    TSettingsFile iniStore(w.ProgramOptions().ConfigFile);
    TfrmDLGPagedImageGenerator dlg(w, iniStore.Ini(), w.ParentWidget());
    for (const QString& f : w.ActivePageSelection())
        dlg.AddFile(f);
    if (w.ExecDialog(dlg) != QDialog::Accepted)
        return;
    const int type = dlg.cboType->currentIndex();
    const QString output = PagedImageOutputName(dlg.feOutput->text(), type);
    const QStringList files = dlg.Files();
    const QString name = QFileInfo(output).fileName();
    // The dialog is already closed here, so either warning ends the command, though done() has
    // stored the name and type. With both inputs missing, only the empty list is reported.
    if (files.isEmpty()) {
        w.Warn(kTitle + QStringLiteral(": Cannot add zero images!"));
        return;
    }
    if (output.isEmpty()) {
        w.Warn(kTitle + QStringLiteral(": Choose an output file."));
        return;
    }
    // Shared by the two callbacks: the first assigns it, the second reads it, and neither depends
    // on this function's locals. The list, name and type are copied in; w is a reference and has
    // to outlive the job.
    auto result = std::make_shared<TPagedImageResult>();
    StartGeneratorJob(
        w,
        (type == 1 ? QStringLiteral("Writing the animated GIF [") : QStringLiteral("Writing the TIFF [")) + name
            + QStringLiteral("]..."),
        [type, output, files, result](TGeneratorProgress& progress) {
            *result = type == 1 ? WriteAnimatedGif(output, files, 1000, &progress) : WriteMultiPageTiff(output, files, &progress);
        },
        [&w, output, name, result] {
            const TPagedImageResult& r = *result;
            // Skipped files are reported whatever the status, ahead of the outcome. The list is
            // cut to keep the message box small: 23 unreadable files give 20 names and a line with
            // dots.
            if (!r.Unreadable.isEmpty()) {
                QStringList shown = r.Unreadable.mid(0, 20);
                if (r.Unreadable.size() > 20)
                    shown << QStringLiteral("...");
                w.Inform(QStringLiteral("These files could not be read as images and were left out:\n") + shown.join(QLatin1Char('\n')));
            }
            // Ok and Stopped return from inside the switch. WriteError and Refused break out of
            // it, so their message is followed by a second warning when no file exists at the
            // output path.
            switch (r.status) {
            case TPagedImageResult::Status::Ok:
                w.ShowStatus(QStringLiteral("Written [%1] with %2 page(s)").arg(name).arg(r.Pages));
                if (w.Ask(QStringLiteral("Would you like to open the file [") + name + QStringLiteral("] ?")) == 6)
                    w.OpenPath(output);
                return;
            case TPagedImageResult::Status::Stopped:
                w.ShowStatus(QStringLiteral("Stopped: [") + name + QStringLiteral("] was not written"));
                return;
            case TPagedImageResult::Status::WriteError:
                w.Warn(QStringLiteral("Error while saving to [") + name + QStringLiteral("]!\n") + r.Message);
                break;
            case TPagedImageResult::Status::Refused:
                w.Warn(kTitle + QStringLiteral(": ") + r.Message);
                break;
            }
            if (!QFileInfo::exists(output))
                w.Warn(name + QStringLiteral(" - Not Generated!"));
        });
}
