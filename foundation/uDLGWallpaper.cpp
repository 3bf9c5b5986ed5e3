/*
 * Lets the user pick a picture, see it scaled, and hand it to the desktop as wallpaper.
 * ShowWallpaperDialog loads the picture and the stored style before it builds the dialog, so an
 * unusable file never opens a window. The dialog keeps the full-size picture in m_image and
 * redraws the label from it whenever the label changes size. On OK, accept loads the named file
 * afresh, saves the style, lets PrepareWallpaperFile choose or create a suitable file and passes
 * that to SetWallpaper.
 */
#include "uDLGWallpaper.h"
#include "uFileUtils.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "uAsk.h"
#include "uBigIni.h"
#include "uSettings.h"
#include "uDialogUtil.h"
#include "uHost.h"
#include "uImageIO.h"
#include "uTextUtils.h"
#include "uWallpaper.h"
#include "uWarning.h"

namespace {
const QString kTitle = QStringLiteral("Vistrel 2024");
const QString kEmptyImage = QStringLiteral("Image Empty, nothing to set wallpaper with!");
// ShowWallpaperDialog reads and accept writes under this exact text, so a changed spelling would
// lose the user's stored style.
const QString kSection = QStringLiteral("Dialgos");
const QString kTypeKey = QStringLiteral("WallpaperDialog_Type");
constexpr int kDefaultIndex = 3;  // Best Fit

// Loads for the dialog: a missing or unreadable file gives an empty picture, never the
// picture of an earlier file.
QImage loadPicture(const QString& fileName)
{
    QImage img;
    // A folder or an empty name is turned away here too, before any decoding is tried.
    if (!QFileInfo(fileName).isFile())
        return img;
    LoadImageFile(fileName, img);
    return img;
}

// Runs a callback when the watched widget is resized, which spares a QLabel subclass just for that
// event. The label already has its new size when the event arrives, so the callback can read
// size() directly.
class PreviewResizeWatch : public QObject {
public:
    explicit PreviewResizeWatch(std::function<void()> onResize, QObject* parent)
        : QObject(parent), m_onResize(std::move(onResize)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize)
            m_onResize();
        // False lets the label go on to handle the event itself.
        return false;
    }

private:
    std::function<void()> m_onResize;
};
}

// The cases follow the order in which the constructor fills cboType. Moving or inserting a style
// there needs the same change here, and it also alters the meaning of indexes already stored in
// the settings.
int WallpaperStyleOfIndex(int index)
{
    switch (index) {
    case 0: return WallpaperStyle::Center;
    case 1: return WallpaperStyle::Tile;
    case 2: return WallpaperStyle::Stretch;
    case 3: return WallpaperStyle::BestFit;
    case 4: return WallpaperStyle::Fill;
    default: return WallpaperStyle::BestFit;
    }
}

QString WallpaperFolder()
{
    const QString dir = Host().WallpaperDir();
    if (!dir.isEmpty())
        return EnsureTrailingBackslash(dir);
    return EnsureTrailingBackslash(Host().DataFolder()) + QStringLiteral("Wallpapers/");
}

// The extension alone decides whether a file passes through: for the three accepted ones the image
// is not looked at, so the caller must have checked that it decodes. Otherwise "a.b.bmp" becomes
// "a.b.jpg" in the wallpaper folder, as only the last extension is replaced.
TWallpaperFileResult PrepareWallpaperFile(const QString& fileName, const QImage& image, const QString& wallpaperDir)
{
    TWallpaperFileResult r;
    const QString ext = LowerFileExt(fileName);
    if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg") || ext == QLatin1String(".png")) {
        r.ok = true;
        r.fileName = fileName;
        return r;
    }
    if (image.isNull() || wallpaperDir.isEmpty()) {
        r.message = image.isNull() ? kEmptyImage : QStringLiteral("No wallpaper folder to convert into.");
        return r;
    }
    const QString folder = EnsureTrailingBackslash(wallpaperDir);
    // mkpath also creates missing parent folders and succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        r.message = QStringLiteral("Cannot create the wallpaper folder ") + folder;
        return r;
    }
    const QString target = folder + QFileInfo(fileName).completeBaseName() + QStringLiteral(".jpg");
    // JPEG keeps no transparency: see-through parts are drawn over black.
    QImage plain(image.size(), QImage::Format_RGB32);
    plain.fill(Qt::black);
    {
        // The block ends the painter before the image is saved; a painter must be finished before
        // its target is used elsewhere.
        QPainter p(&plain);
        p.drawImage(0, 0, image);
    }
    ImageSaveOptions o;
    o.jpegQuality = 100;
    o.replaceExisting = true;
    o.trashReplaced = false;  // an earlier conversion of ours, not a user's file
    const ImageSaveResult saved = SaveImageFile(target, plain, o);
    if (!saved.ok()) {
        r.message = saved.message.isEmpty() ? QStringLiteral("Cannot write ") + target : saved.message;
        return r;
    }
    r.ok = true;
    // The name reported by the save wins over the requested one, so the desktop is given the file
    // that was really written.
    r.fileName = saved.writtenName.isEmpty() ? target : saved.writtenName;
    return r;
}

// Builds the controls with an empty name and no picture; ShowWallpaperDialog fills in both, and
// the stored style, afterwards.
TfrmDLGWallpaper::TfrmDLGWallpaper(IHost& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_host(host)
{
    setObjectName(QStringLiteral("frmDLGWallpaper"));
    setWindowTitle(QStringLiteral("Set as Wallpaper"));
    resize(465, 465);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    pnlHeader = new QWidget(this);
    imgIcon = new QLabel(pnlHeader);
    imgIcon->setPixmap(QIcon::fromTheme(QStringLiteral("preferences-desktop-wallpaper")).pixmap(32, 32));
    lblTitle = new QLabel(QStringLiteral("  Set Wallpaper"), pnlHeader);
    QFont tf = lblTitle->font();
    tf.setBold(true);
    tf.setPixelSize(19);
    lblTitle->setFont(tf);
    auto* header = new QHBoxLayout(pnlHeader);
    header->addWidget(imgIcon);
    header->addWidget(lblTitle, 1);

    feFilename = new QLineEdit(this);
    feFilename->setObjectName(QStringLiteral("feFilename"));
    btnBrowse = new QToolButton(this);
    btnBrowse->setText(QStringLiteral("..."));
    btnBrowse->setIcon(QIcon::fromTheme(QStringLiteral("document-open")));
    cboType = new QComboBox(this);
    cboType->addItems({QStringLiteral("Center"), QStringLiteral("Tile"), QStringLiteral("Stretch"),
                       QStringLiteral("Best Fit"), QStringLiteral("Fill")});
    cboType->setCurrentIndex(kDefaultIndex);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Filename : "), this), 0, 0);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(feFilename, 1);
    fileRow->addWidget(btnBrowse);
    grid->addLayout(fileRow, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Wallpaper Style : "), this), 1, 0);
    grid->addWidget(cboType, 1, 1);

    imgPreview = new QLabel(this);
    imgPreview->setAlignment(Qt::AlignCenter);
    imgPreview->setMinimumSize(64, 64);
    // Ignored keeps the pixmap's size out of the layout. Otherwise each new pixmap would change
    // the label's size hint, and the preview could push the dialog larger or stop it from
    // shrinking.
    imgPreview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    imgPreview->installEventFilter(new PreviewResizeWatch([this] { rebuildPreview(); }, this));

    btnClearWallpaper = new QPushButton(QStringLiteral("Clear &Wallpaper"), this);
    btnClearWallpaper->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; color: black; border: none; padding: 6px; }"
        "QPushButton:hover { background: #e6e6e6; }"));

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* root = new QVBoxLayout(this);
    root->addWidget(pnlHeader);
    root->addLayout(grid);
    // The stretch of 1 gives the spare height to the preview, while the other rows keep their
    // natural height.
    root->addWidget(imgPreview, 1);
    root->addLayout(buttons);
    root->addWidget(btnClearWallpaper);

    connect(btnOK, &QPushButton::clicked, this, &TfrmDLGWallpaper::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmDLGWallpaper::reject);
    connect(btnBrowse, &QToolButton::clicked, this, &TfrmDLGWallpaper::btnBrowseClick);
    // This fires on Enter and when the field loses focus, not on each keystroke, so half-typed
    // names are not loaded.
    connect(feFilename, &QLineEdit::editingFinished, this, &TfrmDLGWallpaper::feFilenameAccepted);
    connect(btnClearWallpaper, &QPushButton::clicked, this, &TfrmDLGWallpaper::btnClearWallpaperClick);
}

void TfrmDLGWallpaper::SetPreview(const QImage& image)
{
    // The unscaled picture is kept so that every redraw starts from full quality, not from an
    // already shrunken copy.
    m_image = image;
    rebuildPreview();
}

void TfrmDLGWallpaper::rebuildPreview()
{
    if (m_image.isNull()) {
        imgPreview->clear();
        return;
    }
    // Fitted into the preview, but never enlarged beyond the picture's own size.
    QSize box = imgPreview->size();
    QSize fit = ProportionalSize(m_image.size(), box);
    // For a 100 by 50 picture and a proportional fit of 400 by 200, both sides exceed the picture,
    // so it is shown at 100 by 50.
    if (fit.width() > m_image.width() || fit.height() > m_image.height())
        fit = m_image.size();
    // A label with no area yet gives nothing to draw; the next resize event tries again.
    if (fit.isEmpty())
        return;
    // The fit already has the right proportions, so ignoring the aspect ratio here just yields
    // exactly that size.
    imgPreview->setPixmap(QPixmap::fromImage(m_image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

// A name that is no file leaves the current preview standing, while an existing file that cannot
// be decoded clears it.
void TfrmDLGWallpaper::feFilenameAccepted()
{
    const QString name = feFilename->text().trimmed();
    if (!QFileInfo(name).isFile())
        return;
    SetPreview(loadPicture(name));
}

void TfrmDLGWallpaper::btnBrowseClick()
{
    const QString start = EnsureTrailingBackslash(QFileInfo(feFilename->text().trimmed()).absolutePath());
    const QString chosen = m_host.ChooseOpenFile(QStringLiteral("Select Image to Set as Wallpaper"), KnownFormatsFilter, start);
    if (chosen.isEmpty())
        return;
    feFilename->setText(chosen);
    // setText does not emit editingFinished, so the preview has to be loaded by this direct call.
    feFilenameAccepted();
}

void TfrmDLGWallpaper::btnClearWallpaperClick()
{
    // The dialog stays open after this button whatever the outcome, and only a failure is
    // reported.
    if (AskQuestion(QStringLiteral("Are you sure?")).IsNo())
        return;
    const TDesktopApplyResult r = SetWallpaper(QString(), WallpaperStyle::Fill);
    if (!r.applied())
        m_host.ShowStatus(DesktopApplyMessage(r));
}

// The early returns leave the dialog open for another try. Once a usable file is ready the dialog
// closes even if the desktop refuses it, and the reason goes to the status display. The picture
// check must come before PrepareWallpaperFile, which would accept a broken ".jpg" by its
// extension.
void TfrmDLGWallpaper::accept()
{
    // The file named now is the one set: it is loaded again here, so an edited name is
    // never given the picture of the file shown earlier.
    const QString name = feFilename->text().trimmed();
    const QImage image = loadPicture(name);
    if (image.isNull() || image.width() == 0 || image.height() == 0) {
        ShowWarning(kTitle, kEmptyImage);
        return;
    }
    SetPreview(image);
    {
        TSettingsFile iniStore(m_host.MainIniFile());
        TBigIniFile& ini = iniStore.Ini();
        // The position in the list is stored, not the style code: "Fill" is saved as 4, not 10. It
        // is saved before the conversion, so the choice is kept even if that fails.
        ini.WriteInteger(kSection, kTypeKey, cboType->currentIndex());
        iniStore.Save();
    }
    const TWallpaperFileResult file = PrepareWallpaperFile(name, image, WallpaperFolder());
    if (!file.ok) {
        ShowWarning(kTitle, file.message);
        return;
    }
    const TDesktopApplyResult r = SetWallpaper(file.fileName, WallpaperStyleOfIndex(cboType->currentIndex()));
    if (!r.applied())
        m_host.ShowStatus(DesktopApplyMessage(r));
    QDialog::accept();
}

void ShowWallpaperDialog(IHost& host, const QString& fileName)
{
    const QImage image = loadPicture(fileName);
    if (image.isNull() || image.width() == 0 || image.height() == 0) {
        ShowWarning(kTitle, kEmptyImage);
        return;
    }
    int index = kDefaultIndex;
    {
        TSettingsFile iniStore(host.MainIniFile());
        TBigIniFile& ini = iniStore.Ini();
        index = ini.ReadInteger(kSection, kTypeKey, kDefaultIndex);
    }
    TfrmDLGWallpaper dlg(host, host.ParentWidget());
    dlg.feFilename->setText(fileName);
    // A stored index outside the list falls back to the default: with five styles, 7 or -1 selects
    // 3, "Best Fit".
    dlg.cboType->setCurrentIndex(index >= 0 && index < dlg.cboType->count() ? index : kDefaultIndex);
    // The label has no final size yet; the resize event on showing the dialog redraws the picture
    // to fit.
    dlg.SetPreview(image);
    dlg.exec();
}
