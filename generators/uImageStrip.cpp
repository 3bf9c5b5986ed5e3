/*
 * Joins the listed image files into one picture of equal cells, as a column, a row or a grid, and
 * opens it in a new tab. The command shows the dialog, whose settings persist in the configuration
 * file, and hands settings and file list to a TStripJob. Prepare must succeed before Run, because
 * it fixes the usable files, the cell size and the canvas size that Run and CellRect rely on. Run
 * decodes and paints, and its result reaches the finishing closure through a shared pointer.
 */
#include "uImageStrip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uImageIO.h"
#include "foundation/uResample.h"
#include "foundation/uTextUtils.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"
#include "shell/uToolsCommands.h"
#include "uContactSheet.h"
#include "uGeneratorFileList.h"

namespace {
const QString kSection = QStringLiteral("Dialogs");
const QString kTitle = QStringLiteral("Image Strip Generator");
// Builds the entry name, for example "Strip_Type".
QString key(const char* field) { return QStringLiteral("Strip_") + QLatin1String(field); }
}

// Values are taken as stored, without a range check. The dialog's spin boxes clamp the numbers,
// and a layout outside 0 to 2 becomes "nothing chosen" there.
void TStripSettings::Read(const TBigIniFile& ini)
{
    Type = ini.ReadInteger(kSection, key("Type"), 0);
    HorizSpacing = ini.ReadInteger(kSection, key("Horiz"), 0);
    VertSpacing = ini.ReadInteger(kSection, key("Vert"), 0);
    MosiacThumbs = ini.ReadInteger(kSection, key("Mosiac"), 8);
    BGColor = ini.ReadColor(kSection, key("BGColor"), ColorText::clWhite);
    Transparent = ini.ReadBool(kSection, key("Trans"), false);
    Adjust = ini.ReadBool(kSection, key("Adjust"), true);
    Width = ini.ReadInteger(kSection, key("Width"), 150);
    Height = ini.ReadInteger(kSection, key("Height"), 150);
}

// The entry names must match those in Read, including the spelling "Mosiac"; a name changed on one
// side only would lose the saved value.
void TStripSettings::Write(TBigIniFile& ini) const
{
    ini.WriteInteger(kSection, key("Type"), Type);
    ini.WriteInteger(kSection, key("Horiz"), HorizSpacing);
    ini.WriteInteger(kSection, key("Vert"), VertSpacing);
    ini.WriteInteger(kSection, key("Mosiac"), MosiacThumbs);
    ini.WriteColor(kSection, key("BGColor"), BGColor);
    ini.WriteBool(kSection, key("Trans"), Transparent);
    ini.WriteBool(kSection, key("Adjust"), Adjust);
    ini.WriteInteger(kSection, key("Width"), Width);
    ini.WriteInteger(kSection, key("Height"), Height);
}

// ---------------------------------------------------------------------------------------------
// Job

TStripJob::TStripJob(TStripSettings settings, QStringList files) : m_s(std::move(settings)), m_files(std::move(files)) {}

// Checks the settings, sorts out unreadable files and works out the geometry, without decoding
// whole pictures. On false, m_result holds the status Refused and a message for the user. Results
// of an earlier call are cleared first.
bool TStripJob::Prepare()
{
    m_result = {};
    m_placed.clear();
    auto refuse = [this](const QString& message) {
        m_result.status = TStripResult::Status::Refused;
        m_result.Message = message;
        return false;
    };
    // The dialog passes -1 when no layout is chosen.
    if (m_s.Type < 0 || m_s.Type > 2)
        return refuse(QStringLiteral("Choose a layout."));
    // The number per row is a divisor below and in CellRect, so zero must not get through.
    if (m_s.Type == TStripSettings::Mosiac && m_s.MosiacThumbs < 1)
        return refuse(QStringLiteral("The Mosiac layout needs at least one thumbnail per row."));
    // Only the spacing of the chosen layout counts; the grid has none.
    const int spacing = m_s.Type == TStripSettings::Horizontal ? m_s.HorizSpacing
                        : m_s.Type == TStripSettings::Vertical ? m_s.VertSpacing
                                                               : 0;
    if (spacing < 0)
        return refuse(QStringLiteral("The spacing cannot be negative."));

    // Headers only: which files are images and how large they are.
    const QList<std::optional<QSize>> sizes =
        QtConcurrent::blockingMapped(GeneratorDecodePool(), m_files, [](const QString& f) { return GetImageDimensions(f); });
    QSize largest(0, 0);
    // The mapped results come in the order of the input, so sizes[i] belongs to m_files[i].
    for (int i = 0; i < m_files.size(); ++i) {
        if (!sizes[i]) {
            m_result.Unreadable << m_files[i];
            continue;
        }
        m_placed << m_files[i];
        // Width and height grow independently: 300 x 100 and 200 x 250 give a cell of 300 x 250,
        // which is the size of neither picture.
        largest = largest.expandedTo(*sizes[i]);
    }
    if (m_placed.isEmpty())
        return refuse(QStringLiteral("None of the listed files is a readable image."));
    m_cell = m_s.Adjust ? largest : QSize(m_s.Width, m_s.Height);
    if (m_cell.width() < 1 || m_cell.height() < 1)
        return refuse(QStringLiteral("The thumbnails need a width and a height of at least 1 pixel."));

    // 64-bit arithmetic, because the products can exceed an int before the limits are tested:
    // 65535 x 65535 is already 4,294,836,225.
    const qint64 n = m_placed.size(), w = m_cell.width(), h = m_cell.height();
    qint64 cw = 0, ch = 0;
    switch (m_s.Type) {
    // Horizontal means full-width bands, so the cells are stacked downwards. Three cells 150 high
    // with spacing 10 need 3 * 150 + 2 * 10 = 470 pixels; there is no gap after the last one.
    case TStripSettings::Horizontal: cw = w, ch = n * h + (n - 1) * spacing; break;
    case TStripSettings::Vertical: cw = n * w + (n - 1) * spacing, ch = h; break;
    default: {
        // Rounds up, so a partly filled last row counts: 10 pictures at 8 per row give (10 + 7) /
        // 8 = 2 rows. The width is that of a full row even when there are fewer pictures than
        // that.
        const qint64 per = m_s.MosiacThumbs, rows = (n + per - 1) / per;
        cw = per * w, ch = rows * h;
    }
    }
    // Each side is limited as well as the area, which also lets the sizes be narrowed to int below
    // without loss.
    if (cw > 65535 || ch > 65535 || cw * ch > kGeneratorMaxPixels)
        return refuse(QStringLiteral("An image of %1 x %2 pixels is too large: at most %3 pixels are allowed.")
                          .arg(IntToStrThousands(cw), IntToStrThousands(ch), IntToStrThousands(kGeneratorMaxPixels)));
    m_canvas = QSize(int(cw), int(ch));
    return true;
}

// The index counts m_placed, not m_files, so unreadable files leave no gap. The steps must agree
// with the canvas size computed in Prepare. In a grid of 8 per row with cells of 150 x 150, index
// 10 is column 2, row 1, at (300, 150).
QRect TStripJob::CellRect(int i) const
{
    const int w = m_cell.width(), h = m_cell.height();
    switch (m_s.Type) {
    case TStripSettings::Horizontal: return {0, i * (h + m_s.HorizSpacing), w, h};
    case TStripSettings::Vertical: return {i * (w + m_s.VertSpacing), 0, w, h};
    default: return {(i % m_s.MosiacThumbs) * w, (i / m_s.MosiacThumbs) * h, w, h};
    }
}

// Needs a Prepare that returned true. It works on a copy of m_result, so the files Prepare found
// unreadable stay in the list and later failures are appended. The progress pointer may be null;
// then the run cannot be stopped.
TStripResult TStripJob::Run(TGeneratorProgress* progress)
{
    TStripResult r = m_result;
    r.status = TStripResult::Status::Ok;
    if (progress)
        progress->Total = int(m_placed.size());
    QImage canvas(m_canvas, QImage::Format_ARGB32_Premultiplied);
    // The background stays visible in the spacing, in unused grid cells, behind translucent pixels
    // and where a picture fails to decode.
    canvas.fill(m_s.Transparent ? QColor(Qt::transparent) : ColorText::ToQColor(m_s.BGColor));
    QPainter p(&canvas);
    // Decode in batches so that only a few full-size pictures are in memory at once.
    const int batch = qMax(2, GeneratorDecodePool()->maxThreadCount() * 2);
    // With 4 threads a batch is 8, so 20 pictures are handled as 0 to 7, 8 to 15 and 16 to 19.
    for (int first = 0; first < m_placed.size(); first += batch) {
        QList<int> idx;
        for (int i = first; i < qMin(int(m_placed.size()), first + batch); ++i)
            idx << i;
        // The call blocks until the whole batch is finished, which is why the lambda may capture
        // local variables by reference.
        const QList<ImageResult> images = QtConcurrent::blockingMapped(GeneratorDecodePool(), idx, [&](int i) {
            // After a stop request the remaining items of the batch return at once with an empty
            // result.
            if (progress && progress->Stop)
                return ImageResult{};
            ImageResult img = LoadImageFile(m_placed.at(i));  // at(): no detach from several threads
            // Scaling happens on the pool threads too, leaving only the drawing to the loop below.
            // The target is the exact cell size, so the proportions of a picture are not kept.
            if (img.ok() && img.image.size() != m_cell)
                img.image = ResampleImage(img.image, m_cell, rfBestQuality);
            // Failed files count as well, so an unstopped run ends with Done equal to Total.
            if (progress)
                ++progress->Done;
            return img;
        });
        // This must come before the results are used: items skipped by the stop have empty results
        // and would be listed as unreadable. A stopped run returns no canvas.
        if (progress && progress->Stop) {
            r.status = TStripResult::Status::Stopped;
            r.Message = QStringLiteral("Stopped.");
            return r;
        }
        // Painting stays on this one thread, since a QPainter cannot be shared by the pool. A file
        // whose header was readable but whose decoding fails keeps its empty cell; the others do
        // not move up.
        for (int k = 0; k < idx.size(); ++k) {
            if (images[k].ok())
                p.drawImage(CellRect(idx[k]).topLeft(), images[k].image);
            else
                r.Unreadable << m_placed[idx[k]];
        }
    }
    // Painting has to be finished before the pixels are converted from the premultiplied format
    // used for drawing.
    p.end();
    r.Canvas = canvas.convertToFormat(QImage::Format_ARGB32);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Dialog

TfrmDLGStrip::TfrmDLGStrip(IVistrelServices& services, TBigIniFile& ini, QWidget* parent)
    : QDialog(parent), m_services(services), m_ini(ini)
{
    setObjectName(QStringLiteral("frmDLGStrip"));
    setWindowTitle(kTitle);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(900, 520);
    FileList = new TGeneratorFileList(m_services, this);

    // The upper bound equals the longest canvas side Prepare accepts.
    auto spin = [this](const char* name, int min) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(min, 65535);
        return s;
    };
    auto* layoutBox = new QGroupBox(QStringLiteral("Layout/Type : "), this);
    auto* layoutForm = new QFormLayout(layoutBox);
    cboType = new QComboBox(layoutBox);
    cboType->setObjectName(QStringLiteral("cboType"));
    // The order is a contract: the index is stored as TStripSettings::Type, selects the page in
    // nbOptions and picks the progress label in the command.
    cboType->addItems({QStringLiteral("Horizontal"), QStringLiteral("Vertical"), QStringLiteral("Mosiac")});
    layoutForm->addRow(QStringLiteral("Layout : "), cboType);
    nbOptions = new QStackedWidget(layoutBox);
    nbOptions->setObjectName(QStringLiteral("nbOptions"));
    auto page = [this](const char* name, const QString& caption, QSpinBox* s) {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        auto* f = new QFormLayout(w);
        f->addRow(caption, s);
        nbOptions->addWidget(w);
    };
    seHoriz_Spacing = spin("seHoriz_Spacing", 0);
    seVert_Spacing = spin("seVert_Spacing", 0);
    seMosiac_Thumbs = spin("seMosiac_Thumbs", 1);
    // Pages are added in the order of the cboType entries, because cboTypeChange uses the same
    // index for both.
    page("pgHoriz", QStringLiteral("Horizontal Spacing : "), seHoriz_Spacing);
    page("pgVertical", QStringLiteral("Vertical Spacing : "), seVert_Spacing);
    page("pgMosiac", QStringLiteral("Thumbnails Per Row : "), seMosiac_Thumbs);
    layoutForm->addRow(nbOptions);
    connect(cboType, &QComboBox::currentIndexChanged, this, &TfrmDLGStrip::cboTypeChange);

    auto* optBox = new QGroupBox(QStringLiteral("Thumb/General Options : "), this);
    auto* optForm = new QFormLayout(optBox);
    cbBack = new TGeneratorColorButton(QStringLiteral("Background Color"), m_services.ProgramOptions().ConfigFile, optBox);
    cbBack->setObjectName(QStringLiteral("cbBack"));
    optForm->addRow(QStringLiteral("Background Color : "), cbBack);
    chkTransparent = new QCheckBox(QStringLiteral("Transparent ? "), optBox);
    chkTransparent->setObjectName(QStringLiteral("chkTransparent"));
    optForm->addRow(QString(), chkTransparent);
    // A list with a single checkable entry, which holds the Adjust setting; the other methods read
    // it as item(0).
    lbOptions = new QListWidget(optBox);
    lbOptions->setObjectName(QStringLiteral("lbOptions"));
    auto* item = new QListWidgetItem(QStringLiteral("Automatically Adjust Height or Width ?"), lbOptions);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    lbOptions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbOptions->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbOptions->setWordWrap(true);
    lbOptions->setMinimumWidth(300);
    // Leaves room for two lines, as the caption may wrap.
    lbOptions->setMaximumHeight(lbOptions->sizeHintForRow(0) * 2 + 6);
    // The handler uses seWidth and seHeight, which do not exist yet, so the item must not change
    // before they are created.
    connect(lbOptions, &QListWidget::itemChanged, this, &TfrmDLGStrip::lbOptionsClick);
    optForm->addRow(QStringLiteral("Thumb Auto Adjust : "), lbOptions);
    seWidth = spin("seWidth", 0);
    optForm->addRow(QStringLiteral("Thumb Width : "), seWidth);
    seHeight = spin("seHeight", 0);
    optForm->addRow(QStringLiteral("Thumb Height : "), seHeight);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* side = new QWidget(this);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(layoutBox);
    sideLayout->addWidget(optBox);
    sideLayout->addStretch();
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(FileList);
    split->addWidget(side);
    split->setStretchFactor(0, 1);
    split->setSizes({480, 420});
    auto* root = new QVBoxLayout(this);
    root->addWidget(split, 1);
    root->addWidget(buttons);

    TStripSettings s;
    s.Read(m_ini);
    // An unknown stored layout selects nothing, and Prepare then asks the user to choose one.
    cboType->setCurrentIndex(s.Type >= 0 && s.Type < 3 ? s.Type : -1);
    seHoriz_Spacing->setValue(s.HorizSpacing);
    seVert_Spacing->setValue(s.VertSpacing);
    seMosiac_Thumbs->setValue(s.MosiacThumbs);
    cbBack->SetColor(s.BGColor);
    chkTransparent->setChecked(s.Transparent);
    item->setCheckState(s.Adjust ? Qt::Checked : Qt::Unchecked);
    seWidth->setValue(s.Width);
    seHeight->setValue(s.Height);
    // Both handlers are called directly, because setting a value that is already current sends no
    // signal: with stored layout 0 the combo box does not change.
    cboTypeChange();
    lbOptionsClick();

    // OK is enabled by polling four times a second, so changes to the file list and to the spin
    // boxes are noticed without a connection for each. The call after start() sets the first state
    // without waiting for the timer.
    tmrUpdate = new QTimer(this);
    tmrUpdate->setInterval(250);
    connect(tmrUpdate, &QTimer::timeout, this, [this] { btnOK->setEnabled(InputsComplete()); });
    tmrUpdate->start();
    btnOK->setEnabled(InputsComplete());
}

void TfrmDLGStrip::cboTypeChange()
{
    // With nothing chosen the index is -1 and the visible page stays.
    if (cboType->currentIndex() >= 0)
        nbOptions->setCurrentIndex(cboType->currentIndex());
}

// Disabled boxes keep their numbers, so the fixed size returns when automatic adjustment is
// switched off.
void TfrmDLGStrip::lbOptionsClick()
{
    const bool adjust = lbOptions->item(0)->checkState() == Qt::Checked;
    seWidth->setEnabled(!adjust);
    seHeight->setEnabled(!adjust);
}

void TfrmDLGStrip::AddFile(const QString& path) { FileList->AddFile(path); }
bool TfrmDLGStrip::IsListed(const QString& path) const { return FileList->IsListed(path); }
QStringList TfrmDLGStrip::Files() const { return FileList->Files(); }

// A missing layout is not tested here; it is refused later by Prepare.
bool TfrmDLGStrip::InputsComplete() const
{
    return FileList->Count() > 0 && seWidth->value() > 0 && seHeight->value() > 0;
}

// Reads the controls afresh on each call, so it also works after the dialog has closed, as long as
// the object exists.
TStripSettings TfrmDLGStrip::Settings() const
{
    TStripSettings s;
    s.Type = cboType->currentIndex();
    s.HorizSpacing = seHoriz_Spacing->value();
    s.VertSpacing = seVert_Spacing->value();
    s.MosiacThumbs = seMosiac_Thumbs->value();
    s.BGColor = cbBack->Color();
    s.Transparent = chkTransparent->isChecked();
    s.Adjust = lbOptions->item(0)->checkState() == Qt::Checked;
    s.Width = seWidth->value();
    s.Height = seHeight->value();
    return s;
}

// Accepting and rejecting both end here, so the settings are saved on Cancel too. A failed save
// only brings a warning; the dialog still closes with the given result.
void TfrmDLGStrip::done(int result)
{
    tmrUpdate->stop();
    Settings().Write(m_ini);
    if (!m_ini.UpdateFile())
        m_services.WarnTitled(QStringLiteral("Vistrel"), QStringLiteral("The settings could not be saved."));
    QDialog::done(result);
}

// ---------------------------------------------------------------------------------------------
// Command

void actGeneratorStripExecute(IVistrelServices& w)
{
    w.ShowStatus(QStringLiteral("Collating Images..."));
    const QStringList selection = w.ActivePageSelection();
    w.ShowStatus(QStringLiteral("Collated Images!"));
    // Declared before the dialog, which writes to this store in done(), so that the store is
    // destroyed after it.
    TSettingsFile iniStore(w.ProgramOptions().ConfigFile);
    TBigIniFile& ini = iniStore.Ini();
    TfrmDLGStrip dlg(w, ini, w.ParentWidget());
    for (const QString& f : selection)
        dlg.AddFile(f);
    if (dlg.exec() != QDialog::Accepted)
        return;

    const TStripSettings settings = dlg.Settings();
    // The closures below share ownership of the job and the result, which therefore live as long
    // as a closure needs them.
    auto job = std::make_shared<TStripJob>(settings, dlg.Files());
    w.ShowStatus(QStringLiteral("Calculating sizes..."));
    // Runs before the job is started, so a refusal is reported at once and nothing is queued.
    if (!job->Prepare()) {
        w.WarnTitled(kTitle, job->Result().Message);
        w.ShowStatus(QStringLiteral("No image was created"));
        return;
    }
    // Indexed by the layout; Prepare has already rejected values outside 0 to 2.
    static const char* const labels[] = {"Creating Image - Horizontal Strip...", "Creating Image - Vertical Strip...",
                                          "Creating Image - Mosaic..."};
    auto result = std::make_shared<TStripResult>();
    // The first closure does the work and fills the result, the second reads it to finish. The
    // services object is captured by reference and must outlive both.
    StartGeneratorJob(
        w, QString::fromLatin1(labels[settings.Type]),
        [job, result](TGeneratorProgress& progress) { *result = job->Run(&progress); },
        [&w, result] {
            // Comes before the status test, so skipped files are named even if the status is not
            // Ok. The list is cut at 20: for 25 files it shows 20 names and "...".
            if (!result->Unreadable.isEmpty()) {
                QStringList shown = result->Unreadable.mid(0, 20);
                if (result->Unreadable.size() > 20)
                    shown << QStringLiteral("...");
                w.InformTitled(kTitle, QStringLiteral("These files could not be read as images and were skipped:\n")
                                                      + shown.join(QLatin1Char('\n')));
            }
            if (result->status != TStripResult::Status::Ok) {
                w.ShowStatus(QStringLiteral("No image was created"));
                return;
            }
            w.ShowStatus(QStringLiteral("Finished Creating Image!"));
            w.OpenBitmapInNewTab(result->Canvas);
        });
}

// Only stores the command in the tools hook; the dialog and the job are created anew each time the
// hook is called.
void RegisterImageStripGenerator()
{
    TToolsCommands::StripGenerator = [](IVistrelServices& w) { actGeneratorStripExecute(w); };
}
