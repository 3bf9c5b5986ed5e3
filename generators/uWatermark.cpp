/*
 * Stamps one picture onto a list of images and writes each result under a new name in an output
 * folder. The caller runs Prepare() first, which checks the folder and leaves the ready watermark
 * in m_mark, may then ask SourceClashes() what would be overwritten, and calls Run(). Run() splits
 * each file into a prepare step, which loads, stamps and encodes to a temporary file, and a commit
 * step, which moves that file to its final name and does the counting and logging. The free
 * functions hold the naming and placement rules that both the job and its callers can use.
 */
#include "uWatermark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSet>

#include "foundation/uBigIni.h"
#include "foundation/uBitmapOps.h"
#include "foundation/uFileOperations.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uOrderedRun.h"
#include "foundation/uResample.h"

namespace {
const QString kSection = QStringLiteral("Dialogs");
// Prefixes a field name for the shared section: key("Alpha") gives "Watermark_Alpha".
QString key(const char* field) { return QStringLiteral("Watermark_") + QLatin1String(field); }

// The identity of a path for comparing outputs with sources: the real file when it exists.
QString identity(const QString& path)
{
    // canonicalFilePath() resolves links but is empty for a file that does not exist, as most
    // outputs do not yet; the cleaned absolute path then serves.
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}
}

void TWatermarkSettings::Read(const TBigIniFile& ini)
{
    Watermark = ini.ReadString(kSection, key("Watermark"), QString());
    // Clamped to the range of an alpha byte: a stored 300 becomes 255 and -5 becomes 0. Position
    // and Type are taken as stored, because WatermarkOrigin and WatermarkExtension have a fallback
    // for unknown indexes.
    Alpha = qBound(0, ini.ReadInteger(kSection, key("Alpha"), 255), 255);
    Position = ini.ReadInteger(kSection, key("Position"), 3);
    Type = ini.ReadInteger(kSection, key("Type"), 0);
    OutputDir = ini.ReadString(kSection, key("OutputTo"), QString());
}

void TWatermarkSettings::Write(TBigIniFile& ini) const
{
    ini.WriteString(kSection, key("Watermark"), Watermark);
    ini.WriteInteger(kSection, key("Alpha"), Alpha);
    ini.WriteInteger(kSection, key("Position"), Position);
    ini.WriteInteger(kSection, key("Type"), Type);
    ini.WriteString(kSection, key("OutputTo"), OutputDir);
}

QStringList WatermarkPositionNames()
{
    return {QStringLiteral("Top - Left"),    QStringLiteral("Top - Center"),    QStringLiteral("Top - Right"),
            QStringLiteral("Center"),        QStringLiteral("Bottom - Left"),   QStringLiteral("Bottom - Center"),
            QStringLiteral("Bottom - Right"), QStringLiteral("Fit to Image")};
}

QStringList WatermarkTypeNames()
{
    return {QStringLiteral("Default"), QStringLiteral("PNG"),  QStringLiteral("JPEG"),
            QStringLiteral("BMP"),     QStringLiteral("WebP"), QStringLiteral("AVIF")};
}

QString WatermarkExtension(int type)
{
    // In the order of WatermarkTypeNames(); index 0, "Default", means PNG here.
    static const char* const ext[] = {".png", ".png", ".jpg", ".bmp", ".webp", ".avif"};
    return type >= 0 && type < 6 ? QString::fromLatin1(ext[type]) : QStringLiteral(".png");
}

QString WatermarkOutputName(const QString& outputDir, const QString& source, int type)
{
    // completeBaseName() drops only the last suffix, so "trip.day1.jpg" with type 1 becomes
    // "trip.day1.png" in the output folder.
    return AddTrailingBackslash(outputDir.trimmed()) + QFileInfo(source).completeBaseName() + WatermarkExtension(type);
}

QPoint WatermarkOrigin(int position, QSize image, QSize mark)
{
    // Halves are integer divisions: an image 101 wide with a mark 20 wide gives 50 - 10 = 40. A
    // mark larger than the image gives a negative origin, 100 against 300 giving -100 when
    // centred. Index 3 and unknown indexes share the default branch, the centre.
    const int CW = image.width(), CH = image.height(), MW = mark.width(), MH = mark.height();
    switch (position) {
    case 0: return {0, 0};
    case 1: return {CW / 2 - MW / 2, 0};
    case 2: return {CW - MW, 0};
    case 4: return {0, CH - MH};
    case 5: return {CW / 2 - MW / 2, CH - MH};
    case 6: return {CW - MW, CH - MH};
    case 7: return {0, 0};
    default: return {CW / 2 - MW / 2, CH / 2 - MH / 2};
    }
}

QImage PrepareWatermark(const QImage& mark, int alpha)
{
    if (mark.isNull())
        return {};
    // At 255 the mark keeps its own transparency; below that ApplyOpacity changes the pixels'
    // alpha, which needs the ARGB32 layout.
    if (alpha < 255)
        return ApplyOpacity(mark.convertToFormat(QImage::Format_ARGB32), quint8(qBound(0, alpha, 255)));
    return mark.convertToFormat(QImage::Format_ARGB32);
}

QImage StampWatermark(const QImage& image, const QImage& markIn, int position)
{
    if (image.isNull())
        return {};
    QImage mark = markIn;
    if (position == 7 && !mark.isNull() && mark.size() != image.size()) {
        // Fitting stretches the mark to the exact image size without keeping its proportions. If
        // resampling fails, the mark is drawn at its own size from the top-left corner.
        const QImage fitted = ResampleImage(mark, image.size(), rfBestQuality);
        if (!fitted.isNull())
            mark = fitted;
    }
    // An image without alpha is painted on RGB32 so the result has no alpha channel either. Others
    // are painted premultiplied, the form QPainter blends in best, and turned back to plain ARGB32
    // at the end.
    const bool opaque = !image.hasAlphaChannel();
    QImage canvas = image.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (!mark.isNull()) {
        QPainter p(&canvas);
        p.drawImage(WatermarkOrigin(position, canvas.size(), mark.size()), mark);
    }
    return opaque ? canvas : canvas.convertToFormat(QImage::Format_ARGB32);
}

TWatermarkJob::TWatermarkJob(TWatermarkSettings settings, QStringList files)
    : m_s(std::move(settings)), m_files(std::move(files))
{
}

bool TWatermarkJob::Prepare()
{
    // Starts from an empty result, so a refusal left by an earlier call does not linger.
    m_result = {};
    auto refuse = [this](const QString& message) {
        m_result.status = TWatermarkResult::Status::Refused;
        m_result.Message = message;
        return false;
    };
    const QString dir = m_s.OutputDir.trimmed();
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return refuse(QStringLiteral("The output folder does not exist:\n") + dir);
    const ImageResult mark = LoadImageFile(m_s.Watermark.trimmed());
    if (!mark.ok())
        return refuse(QStringLiteral("The watermark image could not be read:\n") + m_s.Watermark + QStringLiteral("\n")
                      + mark.message);
    m_mark = PrepareWatermark(mark.image, m_s.Alpha);
    return true;
}

QStringList TWatermarkJob::SourceClashes() const
{
    // All sources are collected before any output is compared, because the output of one file may
    // carry the name of another file in the list.
    QSet<QString> sources;
    for (const QString& f : m_files)
        sources.insert(identity(f));
    QStringList out;
    for (const QString& f : m_files) {
        const QString name = WatermarkOutputName(m_s.OutputDir, f, m_s.Type);
        if (sources.contains(identity(name)))
            out << name;
    }
    return out;
}

namespace {
struct StagedMark {
    QString temp;   // the encoded file waiting for its name; empty on failure
    QString error;
};
}

TWatermarkResult TWatermarkJob::Run(bool replaceSources, TGeneratorProgress* progress)
{
    TWatermarkResult r = m_result;
    // Run() does not call Prepare() itself; without it m_mark is null and the images would be
    // written unstamped.
    r.status = TWatermarkResult::Status::Ok;
    if (progress)
        progress->Total = int(m_files.size());
    const QString dir = m_s.OutputDir.trimmed();
    QSet<QString> sources;
    for (const QString& f : std::as_const(m_files))
        sources.insert(identity(f));
    QSet<QString> written;  // outputs of this run: a later row never replaces an earlier one's
    TStagingFolders staging(QStringLiteral(".watermark-XXXXXX"));
    const QString ext = WatermarkExtension(m_s.Type);

    const std::function<StagedMark(int)> prepare = [&](int i) {
        StagedMark st;
        // Returns neither a file nor an error; commit tests Stop before it looks at the record, so
        // this is not counted as a failure.
        if (progress && progress->Stop)
            return st;
        const ImageResult img = LoadImageFile(m_files.at(i));
        if (!img.ok()) {
            st.error = img.message.isEmpty() ? QStringLiteral("not a readable image") : img.message;
            return st;
        }
        const QImage stamped = StampWatermark(img.image, m_mark, m_s.Position);
        QString why;
        const QString stage = staging.For(dir, &why);
        if (stage.isEmpty()) {
            st.error = QStringLiteral("No room for a temporary file - ") + why;
            return st;
        }
        // Named by list index, so two sources with the same base name do not collide while they
        // are encoded at the same time.
        const QString temp = stage + QLatin1Char('/') + QString::number(i) + ext;
        ImageSaveOptions o;
        o.replaceExisting = true;
        o.trashReplaced = false;
        const ImageSaveResult saved = SaveImageFile(temp, stamped, o);
        if (saved.ok())
            st.temp = saved.writtenName.isEmpty() ? temp : saved.writtenName;
        else
            st.error = saved.message;
        return st;
    };
    const std::function<bool(int, StagedMark&)> commit = [&](int i, StagedMark& st) {
        // Returning false ends the run at this file, which is then neither counted nor logged.
        if (progress && progress->Stop)
            return false;
        const QString& source = m_files[i];
        const QString name = WatermarkOutputName(dir, source, m_s.Type);
        const QString id = identity(name);
        QString error = st.error;
        bool skipped = false;
        // Tested before the source check, so a name already taken in this run counts as failed,
        // not skipped. With PNG output, "a.jpg" and "a.bmp" both aim at "a.png".
        if (error.isEmpty() && written.contains(id))
            error = QStringLiteral("an earlier file of this run was written under the same name");
        else if (error.isEmpty() && sources.contains(id) && !replaceSources) {
            error = QStringLiteral("the output would replace a source image");
            skipped = true;
        }
        if (error.isEmpty()) {
            const WriteResult placed = MoveIntoPlace(st.temp, name);
            if (!placed.ok())
                error = placed.message;
        }
        // Clears the staged file when the row was refused or the move failed; after a successful
        // move there is normally nothing left under that name.
        if (!st.temp.isEmpty())
            QFile::remove(st.temp);
        if (error.isEmpty()) {
            written.insert(id);
            r.Written << name;
            r.Log << QStringLiteral("Written [") + name + QStringLiteral("]");
        } else {
            if (skipped)
                ++r.Skipped;
            else
                ++r.Failed;
            r.Log << QStringLiteral("Not written [") + source + QStringLiteral("] - ") + error;
        }
        if (progress)
            ++progress->Done;
        return true;
    };
    // The last callback deletes the staged file of a record that is given up instead of committed.
    const bool stopped =
        RunInOrder<StagedMark>(int(m_files.size()), {}, prepare, commit, [](StagedMark& st) {
            if (!st.temp.isEmpty())
                QFile::remove(st.temp);
        });
    if (stopped) {
        r.status = TWatermarkResult::Status::Stopped;
        // The count covers every committed file: 5 written, 1 failed and 1 skipped of 20 reads
        // "Stopped after 7 of 20 files."
        r.Message = QStringLiteral("Stopped after %1 of %2 files.").arg(r.Written.size() + r.Failed + r.Skipped).arg(m_files.size());
    }
    return r;
}
