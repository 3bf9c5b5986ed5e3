#pragma once
// The preview of a generated picture: the picture scaled down to fit (never up) and centred,
// over the viewer's checkerboard when the viewer draws one, else over the dark background.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

// Where a picture of that size is shown in a display of that size: at its own size when it
// fits, else scaled down to the display less 5 pixels; centred, never left of or above 0.
QRect FitPreviewImage(QSize picture, QSize display);

// The checkerboard behind the picture (the image viewer's grid options), or a dark plain
// background when Draw is off.
struct TPreviewGrid {
    bool Draw = true;
    int Cell = 20;
    QColor Light = Qt::lightGray, Shade = Qt::gray;
};

class TGeneratorPreview : public QWidget {
    Q_OBJECT
public:
    explicit TGeneratorPreview(QWidget* parent = nullptr);
    void SetImage(const QImage& image);
    void SetGrid(const TPreviewGrid& grid);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage m_image;
    TPreviewGrid m_grid;
};
