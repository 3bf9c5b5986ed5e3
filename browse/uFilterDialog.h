#pragma once
// The shape shared by the filter dialogs: the picture before (left) and after (right), the
// parameter rows, OK and Cancel; deferred dialogs add Refresh and a 5-second preview timer.
// The host puts the image in with SetSource and, on OK, takes ResultBitmap.
#include <QDialog>
#include <QImage>

class QFormLayout;
class QLabel;
class QPushButton;
class QTimer;

class TfrmFilterDialog : public QDialog {
    Q_OBJECT
public:
    TfrmFilterDialog(const QString& caption, bool deferred, QWidget* parent = nullptr);

    QImage SourceBitmap;
    QImage ResultBitmap;
    bool PreviewStale = false;

    QLabel* imgSource;
    QLabel* imgOutput;
    QPushButton* BitBtn1 = nullptr;  // Refresh (deferred dialogs)
    QTimer* tmrPreview = nullptr;

    // Copies the image into both bitmaps (OK without a change gives it unchanged) and shows
    // it in both pictures.
    void SetSource(const QImage& image);
    // Reads the values the dialog keeps from the main INI file (nothing by default).
    virtual void LoadSettings() {}
    // Writes them back after OK.
    virtual void StoreSettings() {}
    // Filters the source with the current values into ResultBitmap and shows it.
    void ApplyPreview();
    // The filter of this dialog with its current values.
    virtual QImage Filter(const QImage& source) const = 0;
    // A deferred dialog whose preview is due.
    void MarkStale() { PreviewStale = true; }

    void done(int result) override;

protected:
    QFormLayout* m_rows;
    // Whether a preview run can give anything (the gamma dialog runs none at 0).
    virtual bool PreviewUseful() const { return true; }

private:
    void showPicture(QLabel* target, const QImage& image);
    bool m_deferred;
};
