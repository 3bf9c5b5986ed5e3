/*
 * Turns one source picture into a set of resized copies, one for each usable preset of the job.
 * RunGlyphMaker loads the picture once, resizes it for the presets in parallel on the decode pool,
 * then creates the folders and saves the files one after another on the calling thread, so results
 * and progress come in preset order. A preset that cannot be used leaves an item with a null image
 * and a status line, which the writing loop passes on to the result without saving. The stop flag
 * is read in both phases.
 */
#include "uGlyphMaker.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>

#include "foundation/uWorkPools.h"
#include "foundation/uImageIO.h"
#include "foundation/uResample.h"
#include "foundation/uTextUtils.h"

// The job's type reaches the image writer through this extension alone, so a new type needs a case
// here. Type 0 and unknown numbers share the default.
QString GlyphExtension(int type)
{
    switch (type) {
    case 1:
        return QStringLiteral(".bmp");
    case 2:
        return QStringLiteral(".jpg");
    default:
        return QStringLiteral(".png");
    }
}

namespace {
QString withSlash(const QString& folder)
{
    // Separators are unified first, so a stored "icons\small" becomes "icons/small". Callers
    // append a name directly to the result and rely on its ending in a separator.
    QString f = folder;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return EnsureTrailingBackslash(f);
}

// The preset's folder below the root, or empty when the sub-folder would leave it.
QString presetFolder(const QString& root, const QString& subFolder)
{
    QString sub = subFolder;
    sub.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(sub))
        return {};
    // Whole components are compared before cleanPath can resolve them: "a/../b" is refused
    // although it would stay inside the root, while "a..b" is an ordinary name.
    for (const QString& part : sub.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part == QLatin1String(".."))
            return {};
    return withSlash(QDir::cleanPath(withSlash(root) + sub));
}
}  // namespace

QString GlyphOutputFile(const QString& root, const QString& subFolder, const QString& source, int type)
{
    // Only the last suffix is dropped, so "photo.old.png" with type 1 becomes "photo.old.bmp".
    return withSlash(withSlash(root) + subFolder) + QFileInfo(source).completeBaseName() + GlyphExtension(type);
}

QSize GlyphTargetSize(QSize source, QSize preset, bool proportional)
{
    return proportional ? FitProportional(source, preset) : preset;
}

TGlyphResult RunGlyphMaker(const TGlyphJob& job, const std::atomic_bool& stop,
                           const std::function<void(int, int)>& progress)
{
    TGlyphResult result;
    if (!QFileInfo(job.Source).isFile()) {
        result.SourceMissing = true;
        return result;
    }
    const ImageResult loaded = LoadImageFile(job.Source);
    if (!loaded.ok()) {
        result.Error = loaded.message;
        return result;
    }
    const QImage source = loaded.image;

    struct Item {
        TGlyphOutput out;
        QString folder;
        QImage image;
    };
    const int total = int(job.Presets.size());
    std::vector<int> indexes(static_cast<size_t>(total));
    for (int i = 0; i < total; ++i)
        indexes[size_t(i)] = i;
    // The sizes are resized on the program's decode threads (the run's own thread takes part,
    // so a busy pool only slows the run); the resampler splits large pictures over the helpers.
    const std::vector<Item> items = QtConcurrent::blockingMapped<std::vector<Item>>(DecodePool().Threads(), indexes, [&](int i) {
        const TGlyphPreset& p = job.Presets[size_t(i)];
        Item it;
        it.out.Preset = p.Name;
        // The item goes back without image or status; the writing loop tests the same flag before
        // it reports an item.
        if (stop.load())
            return it;
        bool okW = false, okH = false;
        const int w = p.WidthText.trimmed().toInt(&okW), h = p.HeightText.trimmed().toInt(&okH);
        // Blanks around a number are accepted, so " 64 " gives 64; "64px" fails the conversion and
        // "0" fails the range test.
        if (!okW || !okH || w < 1 || h < 1) {
            it.out.Status = QStringLiteral("[") + p.Name + QStringLiteral("] - Skipping, Corrupt Preset!");
            return it;
        }
        it.folder = presetFolder(job.OutputRoot, p.SubFolder);
        if (it.folder.isEmpty()) {
            it.out.Status = QStringLiteral("[") + p.Name + QStringLiteral("] - Skipping, its sub-directory leaves the output directory!");
            return it;
        }
        it.out.Size = GlyphTargetSize(source.size(), QSize(w, h), job.Proportional);
        it.image = ResampleImage(source, it.out.Size, rfBestQuality);
        if (it.image.isNull())
            it.out.Status = QStringLiteral("[") + p.Name + QStringLiteral("] - Skipping, nothing to write at that size!");
        return it;
    });

    const QString sourceName = QFileInfo(job.Source).fileName();
    for (int i = 0; i < total; ++i) {
        if (stop.load())
            break;
        Item it = items[size_t(i)];
        if (!it.image.isNull()) {
            // mkpath also succeeds for a folder that already exists.
            if (!QDir().mkpath(it.folder) || !QFileInfo(it.folder).isDir()) {
                it.out.Status = QStringLiteral("Unable to output glyph due to the directory being unable to be created, "
                                               "or not existing!");
            } else {
                // The name holds neither preset nor size, so the copies of one run are kept apart
                // by their sub-folders.
                it.out.File = it.folder + QFileInfo(job.Source).completeBaseName() + GlyphExtension(job.Type);
                ImageSaveOptions options;
                options.replaceExisting = true;
                options.trashReplaced = true;
                const ImageSaveResult saved = SaveImageFile(it.out.File, it.image, options);
                if (saved.ok()) {
                    it.out.Written = true;
                    ++result.Made;
                    it.out.Status = QStringLiteral("File: [") + sourceName + QStringLiteral("] - Output to Directory [")
                        + it.folder + QStringLiteral("] - Item [") + IntToStrThousands(i + 1) + QLatin1Char('/')
                        + IntToStrThousands(total) + QStringLiteral("] - Preset [") + it.out.Preset + QStringLiteral("]...");
                } else {
                    it.out.Status = QStringLiteral("[") + it.out.Preset + QStringLiteral("] - ") + saved.message;
                }
            }
        }
        // Skipped and failed presets are recorded too, but a stop leaves the loop earlier, so
        // Outputs can be shorter than Presets.
        result.Outputs.push_back(it.out);
        if (progress)
            progress(i + 1, total);
    }
    return result;
}
