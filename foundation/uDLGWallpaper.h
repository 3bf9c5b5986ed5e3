#pragma once
// The set-as-wallpaper dialog: a preview, the file, the placement style and a button that
// clears the wallpaper. On OK the file named at that moment is loaded and checked; a format
// the desktop cannot show is converted to a JPEG in the wallpaper folder first.
#include <QDialog>
#include <QImage>
#include <optional>

class IHost;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// "Center", "Tile", "Stretch", "Best Fit", "Fill" to 0, 1, 2, 6, 10; any other index gives 6.
int WallpaperStyleOfIndex(int index);

struct TWallpaperFileResult {
    bool ok = false;
    QString fileName;  // the file to hand to the desktop
    QString message;
};
// The file the desktop is given for an image: the file itself for ".jpg", ".jpeg" and ".png";
// otherwise the image (as loaded) written as a quality-100 JPEG of the same name into the
// wallpaper folder, replacing an earlier conversion.
TWallpaperFileResult PrepareWallpaperFile(const QString& fileName, const QImage& image, const QString& wallpaperDir);
// The folder for converted wallpapers: the host's, else "Wallpapers/" in its data folder.
QString WallpaperFolder();

class TfrmDLGWallpaper : public QDialog {
    Q_OBJECT
public:
    // host: the program's services (its file picker).
    explicit TfrmDLGWallpaper(IHost& host, QWidget* parent = nullptr);

    QWidget* pnlHeader;
    QLabel* imgIcon;
    QLabel* lblTitle;
    QLineEdit* feFilename;
    QToolButton* btnBrowse;
    QComboBox* cboType;
    QLabel* imgPreview;
    QPushButton* btnClearWallpaper;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // Shows the image scaled into the preview (never enlarged beyond the preview's size).
    void SetPreview(const QImage& image);
    const QImage& PreviewSource() const { return m_image; }

public slots:
    void accept() override;

private:
    void feFilenameAccepted();
    void btnBrowseClick();
    void btnClearWallpaperClick();
    void rebuildPreview();

    IHost& m_host;
    QImage m_image;
};

// Modal. Shows "Image Empty, nothing to set wallpaper with!" and nothing else when the file
// gives no picture.
void ShowWallpaperDialog(IHost& host, const QString& fileName);
