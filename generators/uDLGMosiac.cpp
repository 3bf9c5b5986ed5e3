/*
 * Shows the mosaic options, then draws the mosaic in a generator job. The dialog fills its
 * controls from the ini, and Settings() gathers them into one TMosaicSettings that feeds the size
 * statistics, the ini write in done() and the job. The command takes that value after the dialog
 * is accepted; the job's first callback fills a shared result, and the second reads it to warn,
 * report a stop or open the picture. The dialog holds references to the services and the ini, so
 * both must outlive it.
 */
#include "uDLGMosiac.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/uBigIni.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uSettings.h"
#include "foundation/uWarning.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"

namespace {
const QString kTitle = QStringLiteral("Vistrel");

// row and button are output references that the caller reuses for the next file, so the button
// must be connected and the row added to the form before the next call overwrites them.
QLineEdit* fileEdit(QWidget* parent, const char* name, const QString& hint, QHBoxLayout*& row, QToolButton*& button)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setToolTip(hint);
    button = new QToolButton(parent);
    button->setText(QStringLiteral("..."));
    button->setToolTip(QStringLiteral("Click to Browse"));
    row = new QHBoxLayout;
    row->addWidget(e, 1);
    row->addWidget(button);
    return e;
}
}

TfrmDLGMosiac::TfrmDLGMosiac(IVistrelServices& services, TBigIniFile& ini, QWidget* parent)
    : QDialog(parent), m_services(services), m_ini(ini)
{
    setObjectName(QStringLiteral("frmDLGMosiac"));
    setWindowTitle(QStringLiteral("Generate Mosiac"));
    auto* root = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Mosiac Generator"), this);
    QFont hf = heading->font();
    hf.setBold(true);
    hf.setPointSize(hf.pointSize() + 4);
    heading->setFont(hf);
    root->addWidget(heading);

    auto* form = new QFormLayout;
    QHBoxLayout* row = nullptr;
    QToolButton* b = nullptr;
    feSource = fileEdit(this, "feSource", QStringLiteral("Enter source filename or button to browse"), row, b);
    connect(b, &QToolButton::clicked, this, [this] { browse(feSource); });
    form->addRow(QStringLiteral("Source Filename : "), row);
    feStrip = fileEdit(this, "feStrip", QStringLiteral("Enter Strip filename or button to browse"), row, b);
    connect(b, &QToolButton::clicked, this, [this] { browse(feStrip); });
    form->addRow(QStringLiteral("Strip Filename : "), row);
    // The range keeps zero out of the strip size and the skip: setValue raises a stored 0 to 1 and
    // lowers 70000 to 65535. editingFinished comes when the field is left or Enter is pressed,
    // which spares the statistics a refresh at every keystroke.
    auto spin = [this](const char* name) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(1, 65535);
        connect(s, &QSpinBox::editingFinished, this, &TfrmDLGMosiac::UpdateStats);
        return s;
    };
    seStrip_Width = spin("seStrip_Width");
    seStrip_Height = spin("seStrip_Height");
    sePixel_Skip = spin("sePixel_Skip");
    form->addRow(QStringLiteral("Strip Width : "), seStrip_Width);
    form->addRow(QStringLiteral("Strip Height : "), seStrip_Height);
    form->addRow(QStringLiteral("Pixel Skip : "), sePixel_Skip);
    chkIncrement = new QCheckBox(QStringLiteral("Select from Strip Incrementally ? "), this);
    chkIncrement->setObjectName(QStringLiteral("chkIncrement"));
    form->addRow(QStringLiteral("Incremental Strip Selection : "), chkIncrement);
    memStats = new QPlainTextEdit(this);
    memStats->setObjectName(QStringLiteral("memStats"));
    memStats->setReadOnly(true);
    memStats->setMaximumHeight(memStats->fontMetrics().lineSpacing() * 4);
    form->addRow(QStringLiteral("Information : "), memStats);
    root->addLayout(form);
    connect(feSource, &QLineEdit::editingFinished, this, &TfrmDLGMosiac::UpdateStats);
    connect(feStrip, &QLineEdit::editingFinished, this, &TfrmDLGMosiac::UpdateStats);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);
    resize(560, sizeHint().height());

    // setText and setValue do not emit editingFinished, so UpdateStats has to be called by hand
    // once the last control is filled.
    TMosaicSettings s;
    s.Read(m_ini);
    feSource->setText(s.Source);
    feStrip->setText(s.Strip);
    seStrip_Width->setValue(s.StripWidth);
    seStrip_Height->setValue(s.StripHeight);
    sePixel_Skip->setValue(s.PixelSkip);
    chkIncrement->setChecked(s.Increment);
    UpdateStats();

    // Polling catches what no edit signal reports, such as a file deleted elsewhere while the
    // dialog is open. The direct call after start() sets the button at once instead of 250 ms
    // later.
    tmrUpdate = new QTimer(this);
    tmrUpdate->setInterval(250);
    connect(tmrUpdate, &QTimer::timeout, this, [this] { btnOK->setEnabled(InputsComplete()); });
    tmrUpdate->start();
    btnOK->setEnabled(InputsComplete());
}

void TfrmDLGMosiac::browse(QLineEdit* edit)
{
    const QString file = m_services.ChooseOpenFile(windowTitle(), KnownFormatsFilter,
                                                   m_services.ProgramOptions().Dirs.LastDocumentDir);
    // An empty name means nothing was chosen, and the edit keeps its text.
    if (file.isEmpty())
        return;
    edit->setText(file);
    UpdateStats();
}

TMosaicSettings TfrmDLGMosiac::Settings() const
{
    TMosaicSettings s;
    s.Source = feSource->text();
    s.Strip = feStrip->text();
    s.StripWidth = seStrip_Width->value();
    s.StripHeight = seStrip_Height->value();
    s.PixelSkip = sePixel_Skip->value();
    s.Increment = chkIncrement->isChecked();
    return s;
}

// A field of blanks counts as empty, and isFile() is false for a folder, so naming a directory
// leaves OK disabled.
bool TfrmDLGMosiac::InputsComplete() const
{
    const QString a = feSource->text().trimmed(), b = feStrip->text().trimmed();
    return !a.isEmpty() && !b.isEmpty() && QFileInfo(a).isFile() && QFileInfo(b).isFile();
}

void TfrmDLGMosiac::UpdateStats()
{
    // Sizes from the file headers only; nothing is decoded here.
    const auto size = [](const QString& f) {
        // A missing file, or one whose dimensions cannot be read, counts as 0 x 0, so the
        // statistics text can still be built from it.
        const auto d = QFileInfo(f.trimmed()).isFile() ? GetImageDimensions(f.trimmed()) : std::nullopt;
        return d ? *d : QSize(0, 0);
    };
    memStats->setPlainText(MosaicStatsLines(size(feSource->text()), size(feStrip->text()), Settings()).join(QLatin1Char('\n')));
}

// accept() and reject() both end here, so Cancel also stores the fields and moves LastDocumentDir
// to the source's folder. An empty source leaves that folder as it was. A failed write gives a
// status text and does not keep the dialog open.
void TfrmDLGMosiac::done(int result)
{
    tmrUpdate->stop();
    const QString src = feSource->text().trimmed();
    if (!src.isEmpty())
        m_services.ProgramOptions().Dirs.LastDocumentDir = AddTrailingBackslash(QFileInfo(src).absolutePath());
    Settings().Write(m_ini);
    if (!m_ini.UpdateFile())
        m_services.ShowStatus(QStringLiteral("The settings could not be saved."));
    QDialog::done(result);
}

void actGeneratorMosiacExecute(IVistrelServices& w)
{
    ShowInformationNotAgainStored(
        w.ProgramOptions().ConfigFile, QStringLiteral("Dialogs"), QStringLiteral("Mosiac_Warning"), kTitle,
        QStringLiteral("This can generate some very large images, if the image is too large an \"Out of Memory\" error "
                       "will happen!\nIf you experiment with \"Pixel Skip\" this can be somewhat negated, but effects "
                       "the output image resolution."));
    // Declared before dlg so that it is destroyed after it: done() still writes through this ini.
    TSettingsFile iniStore(w.ProgramOptions().ConfigFile);
    TfrmDLGMosiac dlg(w, iniStore.Ini(), w.ParentWidget());
    const QString item = w.ActivePageItem().trimmed();
    // The active file replaces the remembered source only on a reply of 6. done() then stores it
    // as the new remembered source, even if the dialog is cancelled.
    if (!item.isEmpty() && IsImageFile(item) && QFileInfo(item).isFile()
        && w.Ask(QStringLiteral("Use [") + QFileInfo(item).fileName() + QStringLiteral("] for source image?")) == 6) {
        dlg.feSource->setText(item);
        dlg.UpdateStats();
    }
    if (w.ExecDialog(dlg) != QDialog::Accepted)
        return;
    const TMosaicSettings s = dlg.Settings();
    // Both callbacks hold this pointer, so the result lives as long as either of them, independent
    // of this function's frame. Settings and seed are copied for the same reason, while w is
    // captured by reference and must still exist when the second callback runs.
    auto result = std::make_shared<TMosaicResult>();
    const quint32 seed = QRandomGenerator::global()->generate();
    StartGeneratorJob(
        w, QStringLiteral("Drawing the mosaic..."),
        [s, seed, result](TGeneratorProgress& progress) { *result = RunMosaic(s, seed, &progress); },
        [&w, s, result] {
            // Refused and stopped runs return first, so the null check further down concerns only
            // a run that ended in another state without a picture.
            if (result->status == TMosaicResult::Status::Refused) {
                w.Warn(result->Message);
                return;
            }
            if (result->status == TMosaicResult::Status::Stopped) {
                w.ShowStatus(QStringLiteral("The mosaic was stopped"));
                return;
            }
            if (result->Canvas.isNull()) {
                w.Warn(QStringLiteral("The source image gave an empty picture: nothing was drawn.\n") + s.Source);
                return;
            }
            w.OpenBitmapInNewTab(result->Canvas);
        });
}
