#pragma once
// The preview of a generated picture: the picture scaled down to fit (never up) and centred,
// over the viewer's checkerboard when the viewer draws one, else over the dark background.
#include <QImage>
#include <QRect>
#include <QWidget>

// Where a picture of that size is shown in a display of that size: at its own size when it
// fits, else scaled down to the display less 5 pixels; centred, never left of or above 0.
QRect FitPreviewImage(QSize picture, QSize display);

class TGeneratorPreview : public QWidget {
    Q_OBJECT
public:
    explicit TGeneratorPreview(QWidget* parent = nullptr);
    void SetImage(const QImage& image);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage m_image;
};
