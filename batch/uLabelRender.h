#pragma once
// Drawing one header/footer label onto a picture. Safe to call from several threads at once
// (each call on its own picture), so a stamping run labels files in parallel.
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include "uFooterGenLabels.h"

// The top-left corner of a w x h label at its position on a W x H picture, offsets added.
QPoint LabelPlacement(int position, QSize picture, QSize label, int offsetX, int offsetY);

// Draws the label onto the picture in place. Text labels: the text with its line breaks
// removed, in its font, colour and opacity, with a blurred shadow (radius 5, offset 5, 5),
// an outer outline (3 pixels) and relief shading as the label asks; the shadow and outline
// are drawn at full opacity whatever the text's opacity. Image labels: the image file drawn
// blended by its alpha, every visible pixel at the label's opacity when it is below 255.
// Returns a line for the log when something could not be drawn (an image file that does not
// exist or cannot be read); the picture is then unchanged.
QString RenderLabel(QImage& picture, const recLabel& label);
