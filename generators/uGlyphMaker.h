#pragma once
// The glyph maker's work: one picture resized to every chosen size preset, each copy written
// into the preset's sub-folder of an output root. The source is decoded once; the copies are
// resized and encoded on worker threads and written in preset order. A preset whose size is
// not a positive number, or whose sub-folder would leave the output root, is skipped with a
// status line. An existing output file goes to the trash only once its replacement is written.
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

struct TGlyphPreset {
    QString Name;
    QString SubFolder;   // relative to the output root
    QString WidthText;   // as stored; must be a positive integer
    QString HeightText;
};

struct TGlyphJob {
    QString Source;
    QString OutputRoot;
    std::vector<TGlyphPreset> Presets;  // the ticked presets, in list order
    bool Proportional = false;
    int Type = 0;  // 0 PNG, 1 BMP, 2 JPEG (any other: PNG)
};

struct TGlyphOutput {
    QString Preset;
    QString File;    // empty when skipped
    QSize Size;
    bool Written = false;
    QString Status;  // the status line for this preset
};

struct TGlyphResult {
    bool SourceMissing = false;
    QString Error;  // the source could not be read
    int Made = 0;
    std::vector<TGlyphOutput> Outputs;
};

// ".png", ".bmp" or ".jpg" for the output type.
QString GlyphExtension(int type);
// The output file of a preset: root / sub folder / source name with the type's extension.
QString GlyphOutputFile(const QString& root, const QString& subFolder, const QString& source, int type);
// The size written for a preset: the preset's box, or with proportional the source fitted
// into it (not turned for portrait sources).
QSize GlyphTargetSize(QSize source, QSize preset, bool proportional);
// Runs the job. progress(done, total) is called from the calling thread after each preset.
TGlyphResult RunGlyphMaker(const TGlyphJob& job, const std::atomic_bool& stop,
                           const std::function<void(int done, int total)>& progress = {});
