#pragma once
// The one image resampler of the system: viewer resize, batch resize, thumbnails, previews
// and generators all scale through ResampleImage.
#include <QImage>
#include <QStringList>

// Filter codes in their stored order (combo index in the resize dialogs and job files).
enum ResampleFilter : int {
    rfBox = 0,
    rfLinear,
    rfHalfCosine,
    rfCosine,
    rfBicubic,
    rfMitchell,
    rfSpline,
    rfLanczos2,
    rfLanczos3,
    rfLanczos4,
    rfBestQuality   // Lanczos 3 where an axis shrinks, Mitchell where it grows
};

// The captions of the filter combos, index = filter code ("Box" ... "Best Quality").
QStringList ResampleFilterCaptions();

// A stored code as a filter: 0 to 9 as listed, any other value best quality.
ResampleFilter ResampleFilterFromCode(int code);

// Scales the image to width x height. fast = simple stretching (nearest pixel); otherwise
// fine, separable resampling with the filter, computed on premultiplied alpha so that
// transparent neighbours never darken an edge. The result is Format_ARGB32 (straight alpha),
// Format_ARGB32_Premultiplied for a premultiplied source and Format_RGB32 for a source
// without alpha. A null source or a width or height below 1 gives a null image.
// Thread-safe; large images are split over the helper pool (foundation/uWorkPools.h).
QImage ResampleImage(const QImage& source, int width, int height,
                     ResampleFilter filter = rfBestQuality, bool fast = false);
inline QImage ResampleImage(const QImage& source, QSize size,
                            ResampleFilter filter = rfBestQuality, bool fast = false)
{
    return ResampleImage(source, size.width(), size.height(), filter, fast);
}
