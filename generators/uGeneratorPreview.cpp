/*
 * Paints a background and a centred picture over it. The setters only store their value and
 * request a repaint; the picture's place is worked out anew in each paintEvent, so it follows the
 * widget's size.
 */
#include "uGeneratorPreview.h"

#include <QPainter>
#include <cmath>

#include "foundation/uColorText.h"

QRect FitPreviewImage(QSize picture, QSize display)
{
    // Covers a null image and avoids dividing by zero; paintEvent stops at the empty rectangle.
    if (picture.width() < 1 || picture.height() < 1)
        return {};
    // A 200 x 100 picture in a 105 x 300 display: bw is 100, so pw is 50 and ph 100. The smaller,
    // 50, gives 100 x 50 at left 2, top 125.
    const int bw = display.width() < picture.width() ? display.width() - 5 : picture.width();
    const int bh = display.height() < picture.height() ? display.height() - 5 : picture.height();
    const float pw = float(bw) / float(picture.width()) * 100.f;
    const float ph = float(bh) / float(picture.height()) * 100.f;
    // A display under 5 pixels gives a negative scale, raised to 0 here.
    const float p = std::max(0.f, std::min(pw, ph));
    const int w = int(double(picture.width()) / 100.0 * double(p));
    const int h = int(double(picture.height()) / 100.0 * double(p));
    const int left = std::max(0, int(std::nearbyint(display.width() * 0.5 - w * 0.5)));
    const int top = std::max(0, int(std::nearbyint(display.height() * 0.5 - h * 0.5)));
    return QRect(left, top, w, h);
}

TGeneratorPreview::TGeneratorPreview(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(64, 64);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TGeneratorPreview::SetGrid(const TPreviewGrid& grid)
{
    m_grid = grid;
    update();
}

void TGeneratorPreview::SetImage(const QImage& image)
{
    m_image = image;
    update();
}

void TGeneratorPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor dark(0x1E, 0x1E, 0x1E);
    const bool grid = m_grid.Draw;
    // A cell of 0 would keep the loops below from ending.
    const int cell = std::max(1, m_grid.Cell);
    const QColor light = m_grid.Light, shade = m_grid.Shade;
    if (!grid) {
        p.fillRect(rect(), dark);
    } else {
        for (int row = 0; row * cell < height(); ++row)
            for (int col = 0; col * cell < width(); ++col)
                p.fillRect(col * cell, row * cell, cell, cell, (row + col) % 2 == 0 ? shade : light);
    }
    const QRect target = FitPreviewImage(m_image.size(), size());
    if (target.isEmpty())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_image);
}
