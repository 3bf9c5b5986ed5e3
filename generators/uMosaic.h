#pragma once
// Mosaics: a source picture rebuilt out of the cells of a strip picture. Every sampled pixel
// of the source (every PixelSkip-th pixel in each direction) becomes one strip cell tinted
// with that pixel's colour; transparent source pixels leave their place transparent.
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include "uGeneratorRun.h"

class TBigIniFile;

struct TMosaicSettings {
    QString Source;
    QString Strip;
    int StripWidth = 32;
    int StripHeight = 32;
    int PixelSkip = 10;
    bool Increment = false;  // cells taken in turn (wrapping) rather than at random

    void Read(const TBigIniFile& ini);
    void Write(TBigIniFile& ini) const;
};

// Width and height of the result: source side x cell side div pixel skip (a skip below 1
// counts as 1). Computed in 64 bits, so a huge result is seen before anything is allocated.
QSize MosaicResultSize(QSize source, int stripWidth, int stripHeight, int pixelSkip, qint64* width = nullptr,
                       qint64* height = nullptr);
// Cells of that size a strip picture of that size holds (0 when a cell side is below 1).
int MosaicCellCount(QSize strip, int stripWidth, int stripHeight);
// The two lines of the dialog's information box.
QStringList MosaicStatsLines(QSize source, QSize strip, const TMosaicSettings& s);

struct TMosaicResult {
    enum class Status { Ok, Refused, Stopped };
    Status status = Status::Ok;
    QString Message;  // the warning of a refused run
    QImage Canvas;    // Format_ARGB32; transparent where no tile was drawn
    int Tiles = 0;
};

// Builds the mosaic from pictures in memory; seed picks the random cells (the same seed gives
// the same picture). Sampling rows are spread over the decode pool; progress counts rows.
TMosaicResult RenderMosaic(const QImage& source, const QImage& strip, const TMosaicSettings& s, quint32 seed,
                           TGeneratorProgress* progress = nullptr);
// Loads the two files and builds the mosaic.
TMosaicResult RunMosaic(const TMosaicSettings& s, quint32 seed, TGeneratorProgress* progress = nullptr);
