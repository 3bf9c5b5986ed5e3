#pragma once
// Watermarks: one picture stamped onto every image of a list at one of eight places with a
// chosen opacity, each result written as a new file into an output folder.
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include "uGeneratorRun.h"

class TBigIniFile;

struct TWatermarkSettings {
    QString Watermark;
    int Alpha = 255;     // 0..255; below 255 every visible watermark pixel gets this alpha
    int Position = 3;    // index of the placement list (WatermarkPositionNames)
    int Type = 0;        // index of the output format list (WatermarkTypeNames)
    QString OutputDir;

    void Read(const TBigIniFile& ini);
    void Write(TBigIniFile& ini) const;
};

QStringList WatermarkPositionNames();
QStringList WatermarkTypeNames();
// The extension of an output format index (".png" for unknown indexes).
QString WatermarkExtension(int type);
// The output file of a source: the folder, the source's name up to its last dot, the extension.
QString WatermarkOutputName(const QString& outputDir, const QString& source, int type);
// Where the watermark's top-left corner goes on an image (may be negative); "Fit to Image"
// (7) gives (0, 0), the watermark then covering the whole image.
QPoint WatermarkOrigin(int position, QSize image, QSize mark);
// The watermark as stamped: alpha set (not scaled) to the opacity when below 255.
QImage PrepareWatermark(const QImage& mark, int alpha);
// The image with the (prepared) watermark drawn over it at the placement; parts outside are
// cut off. Opaque images stay opaque.
QImage StampWatermark(const QImage& image, const QImage& mark, int position);

struct TWatermarkResult {
    enum class Status { Ok, Refused, Stopped };
    Status status = Status::Ok;
    QString Message;
    QStringList Log;      // one line per file, in list order
    QStringList Written;  // output files written
    int Failed = 0;       // files that gave no output
    int Skipped = 0;      // outputs left unwritten because they would replace a listed source
};

// The work of a run, without any window: images load, stamp and encode in parallel; the
// outputs take their names and the log its lines in list order.
class TWatermarkJob {
public:
    TWatermarkJob(TWatermarkSettings settings, QStringList files);
    // Loads the watermark and checks the output folder; false (with Result().Message) when
    // the run cannot go on.
    bool Prepare();
    // Output names that are themselves listed source files (they would replace their source).
    QStringList SourceClashes() const;
    // replaceSources: outputs may replace a listed source (the old file goes to the trash).
    // Otherwise such rows are skipped and counted.
    TWatermarkResult Run(bool replaceSources, TGeneratorProgress* progress = nullptr);
    const TWatermarkResult& Result() const { return m_result; }

private:
    TWatermarkSettings m_s;
    QStringList m_files;
    QImage m_mark;
    TWatermarkResult m_result;
};
