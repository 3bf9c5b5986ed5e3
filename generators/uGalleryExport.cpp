#include "uGalleryExport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <filesystem>
#include <optional>

#include "foundation/uFileOperations.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uOrderedRun.h"
#include "foundation/uResample.h"
#include "foundation/uTextUtils.h"

// ---------------------------------------------------------------------------------------------
// HTML helpers

namespace GalleryHtml {
QString Text(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

QString Link(const QString& folder, const QString& fileName)
{
    const QString path = SlashesToBackslashes(folder) + fileName;
    const QStringList segments = path.split(QLatin1Char('/'));
    QStringList encoded;
    for (const QString& s : segments)
        encoded << QString::fromLatin1(QUrl::toPercentEncoding(s));
    return Text(encoded.join(QLatin1Char('/')));
}

QString Url(const QString& url)
{
    // Reserved URL characters and existing escapes stay; blanks, quotes, angle brackets and
    // non-ASCII letters are encoded.
    return Text(QString::fromLatin1(url.toUtf8().toPercentEncoding(QByteArrayLiteral(":/?#[]@!$&'()*+,;=%~"))));
}

QString StyleLine(const QString& line)
{
    QString out = line;
    qsizetype at = 0;
    while ((at = out.indexOf(QStringLiteral("</style"), at, Qt::CaseInsensitive)) >= 0) {
        out.replace(at, 2, QStringLiteral("<\\/"));
        at += 3;
    }
    return out;
}

bool StaysInside(const QString& relative)
{
    const QString p = SlashesToBackslashes(relative.trimmed());
    if (p.startsWith(QLatin1Char('/')) || (p.size() >= 2 && p[1] == QLatin1Char(':')))
        return false;
    for (const QString& seg : p.split(QLatin1Char('/')))
        if (seg.trimmed() == QLatin1String(".."))
            return false;
    return true;
}
}  // namespace GalleryHtml

QSize GalleryThumbSize(QSize image, QSize box, bool prop)
{
    if (!prop)
        return box;
    if (image.width() <= box.width() && image.height() <= box.height())
        return image;  // never enlarged
    const QSize fit = FitProportional(image, box);
    return QSize(std::max(1, fit.width()), std::max(1, fit.height()));
}

namespace {
using GalleryHtml::Text;

const QString CRLF = QStringLiteral("\r\n");
const QString kRule = QStringLiteral("<hr width=30% align=\"center\">");

bool isSet(const QString& s) { return !s.trimmed().isEmpty(); }

QString nowText()
{
    const QLocale loc;
    const QDateTime now = QDateTime::currentDateTime();
    return loc.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') + loc.toString(now.time(), QLocale::LongFormat);
}

QString stem(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}
QString suffixWithDot(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot) : QString();
}

// A name not yet taken in the set: the name itself, else "stem (2).ext", "stem (3).ext"...
QString uniqueName(const QString& name, QSet<QString>& taken)
{
    QString n = name;
    for (int k = 2; taken.contains(n); ++k)
        n = stem(name) + QStringLiteral(" (") + QString::number(k) + QLatin1Char(')') + suffixWithDot(name);
    taken.insert(n);
    return n;
}

// The thumbnail's file name for an image copy named name.
QString thumbName(const QString& name)
{
    const QString ext = LowerFileExt(name);
    QString n = QStringLiteral("tn_") + name;
    if (ext == QLatin1String(".svg") || ext == QLatin1String(".avif") || ext == QLatin1String(".gif"))
        n = stem(n) + QStringLiteral(".png");
    return ImageOutputName(n);
}

// One image's planned names, fixed before the run.
struct Plan {
    QString Source;      // S
    QString Name;        // F as copied (made unique)
    QString Copy;        // image folder + F
    QString Thumb;       // thumbnail folder + thumbnail name
    QString ThumbName;
    QString Caption;
};

// What the worker did for one image.
struct Done {
    bool Skipped = false;  // not prepared (stop requested)
    bool Exists = false;
    bool SizeKnown = false;  // the image could be read
    int W = 0, H = 0;
    QSize Display;
    bool ThumbOk = false;
    QString ThumbError;
    bool CopyOk = false;
    QString CopyError;
};

// Copies src over dst: the copy takes dst's name only once complete, and keeps src's time.
bool copyOver(const QString& src, const QString& dst, QString* error)
{
    if (IsSameFile(src, dst))
        return true;
    const QFileInfo d(dst);
    const QString temp = d.absolutePath() + QStringLiteral("/.gallery-") + QUuid::createUuid().toString(QUuid::Id128)
        + QStringLiteral(".part");
    if (!CopyFileKeepTime(src, temp, error))
        return false;
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(temp).toStdString(), QFile::encodeName(dst).toStdString(), ec);
    if (ec) {
        QFile::remove(temp);
        if (error)
            *error = QString::fromLocal8Bit(ec.message().c_str());
        return false;
    }
    return true;
}

class TExport {
public:
    TExport(const TGalleryExportInput& in, const std::atomic<bool>& stop, const TGalleryExportCallbacks& cb)
        : m_s(in.Settings), m_rows(in.Rows), m_threads(in.Threads), m_stop(stop), m_cb(cb)
    {
        m_layout = GalleryType(m_s.Type);
    }
    TGalleryExportResult Run();

private:
    void log(const QString& line)
    {
        m_r.Log << line;
        if (m_cb.Log)
            m_cb.Log(line);
    }
    void w(const QString& entry) { m_page << entry; }
    bool refuse(const QString& why)
    {
        m_r.status = TGalleryExportResult::Status::Refused;
        m_r.Message = why;
        log(why);
        return false;
    }
    bool checkSettings();
    void planNames();
    Done prepare(int i);
    QString cellText(const Plan& p, const Done& d, const QString& target) const;
    QString listViewCellText(const Plan& p, const Done& d) const;
    QString shadowedCellText(const Plan& p, const Done& d) const;
    void head(bool doctype, const QStringList& before, const QStringList& after, bool body = true);
    void headerBlock();
    void footer(bool pclass);
    bool save(const QString& file, bool trashOld);
    void makeFolders();
    void logCopy(const Plan& p, const Done& d);
    QString rowOpening() const
    {
        return isSet(m_s.TRClass) ? QStringLiteral("\t<TR class=\"") + Text(m_s.TRClass) + QStringLiteral("\">")
                                  : QStringLiteral("\t<TR>");
    }
    QString tableElement() const
    {
        QString t = QStringLiteral("<table width=80% cellspacing=") + QString::number(m_s.Cellspacing)
            + QStringLiteral(" cellpadding=") + QString::number(m_s.Cellpadding) + QStringLiteral(" border=")
            + QString::number(m_s.Border);
        return t + (isSet(m_s.TableClass) ? QStringLiteral(" class=\"") + Text(m_s.TableClass) + QStringLiteral("\" align=\"center\">")
                                          : QStringLiteral(" align=\"center\">"));
    }
    // Runs the image loop; cell(i, plan, done) writes one image's markup after it is handled.
    void loop(const std::function<void(int, const Plan&, const Done&)>& cell);

    void shadowedList();
    void simpleTabular();
    void listViewTabular();
    void framed();

    TGallerySettings m_s;
    QVector<TGalleryRow> m_rows;
    int m_threads;
    const std::atomic<bool>& m_stop;
    const TGalleryExportCallbacks& m_cb;
    GalleryType m_layout;
    TGalleryExportResult m_r;
    QStringList m_page;
    QVector<Plan> m_plans;
    QString m_out, m_imageDir, m_thumbDir;
    QElapsedTimer m_clock;
    bool m_stopped = false;
    bool m_failed = false;
};

bool TExport::checkSettings()
{
    const QString out = SlashesToBackslashes(m_s.Output.trimmed());
    if (out.isEmpty())
        return refuse(QStringLiteral("No output folder is set!"));
    if (!QDir::isAbsolutePath(out))
        return refuse(QStringLiteral("The output folder must be a full path: ") + m_s.Output);
    for (const auto& [name, value] : {std::pair{"ImageDir", m_s.ImageDir}, std::pair{"ThumbDir", m_s.ThumbDir}})
        if (!GalleryHtml::StaysInside(value))
            return refuse(QStringLiteral("Refused: ") + QLatin1String(name) + QStringLiteral(" [") + value
                          + QStringLiteral("] leaves the output folder!"));
    const QString index = m_s.Index.trimmed();
    if (index.isEmpty() || index.contains(QLatin1Char('/')) || index.contains(QLatin1Char('\\')) || index == QLatin1String(".")
        || index == QLatin1String(".."))
        return refuse(QStringLiteral("Refused: Index [") + m_s.Index + QStringLiteral("] must be a plain file name!"));
    if (m_s.Type < 0 || m_s.Type > 3)
        return refuse(QStringLiteral("Unknown gallery type!"));
    m_out = EnsureTrailingBackslash(out);
    m_imageDir = m_out + EnsureTrailingBackslash(SlashesToBackslashes(m_s.ImageDir));
    m_thumbDir = m_out + EnsureTrailingBackslash(SlashesToBackslashes(m_s.ThumbDir));
    m_r.IndexFile = m_out + m_s.Index;
    // A folder below the output folder that is a link to elsewhere would carry the files out.
    const QString root = QFileInfo(m_out).canonicalFilePath();
    for (const QString& folder : {m_imageDir, m_thumbDir}) {
        QFileInfo existing(folder);
        while (!existing.exists() && existing.absoluteFilePath() != existing.absolutePath())
            existing = QFileInfo(existing.absolutePath());
        const QString real = existing.canonicalFilePath();
        if (!root.isEmpty() && real != root && !real.startsWith(root + QLatin1Char('/')))
            return refuse(QStringLiteral("Refused: [") + folder + QStringLiteral("] leads out of the output folder!"));
    }
    return true;
}

void TExport::planNames()
{
    // Names are unique per folder (image and thumbnail folder may be the same one); the page
    // files of the output folder are taken from the start. No output may land on a source
    // file of the run: a source already in the image folder keeps its own name (its copy is
    // itself), and every other source there is a name nobody else may take.
    QHash<QString, QSet<QString>> taken;
    const auto key = [](const QString& folder) { return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); };
    QSet<QString>& outNames = taken[key(m_out)];
    outNames << m_s.Index;
    if (m_layout == GalleryType::Framed)
        outNames << QStringLiteral("cover.html") << QStringLiteral("thumbs.html");
    QVector<bool> inPlace(m_rows.size(), false);
    for (int i = 0; i < m_rows.size(); ++i) {
        const QFileInfo src(SlashesToBackslashes(m_rows[i].File));
        if (!src.isFile())
            continue;
        const QString folder = key(src.absolutePath());
        const QString name = src.fileName();
        if (folder == key(m_imageDir) && !taken[folder].contains(name))
            inPlace[i] = true;
        taken[folder].insert(name);
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        const TGalleryRow& row = m_rows[i];
        Plan p;
        p.Source = row.File;
        p.Caption = row.Caption;
        const QString f = QFileInfo(SlashesToBackslashes(row.File)).fileName();
        p.Name = inPlace[i] ? f : uniqueName(f, taken[key(m_imageDir)]);
        p.Copy = m_imageDir + p.Name;
        p.ThumbName = uniqueName(thumbName(p.Name), taken[key(m_thumbDir)]);
        p.Thumb = m_thumbDir + p.ThumbName;
        m_plans << p;
    }
}

Done TExport::prepare(int i)
{
    Done d;
    if (m_stop.load()) {
        d.Skipped = true;
        return d;
    }
    const Plan& p = m_plans.at(i);
    d.Exists = QFileInfo(p.Source).isFile();
    if (!d.Exists)
        return d;
    const std::optional<QSize> size = GetImageDimensions(p.Source);
    if (size && !size->isEmpty()) {
        d.SizeKnown = true;
        d.W = size->width();
        d.H = size->height();
    }
    const QSize box(m_s.TNWidth, m_s.TNHeight);
    if (m_s.GenerateThumbs) {
        if (d.SizeKnown) {
            const QSize target = GalleryThumbSize(*size, box, m_s.Prop);
            // Decode no larger than needed: a box the target fits inside with the image's shape.
            ImageLoadOptions o;
            o.quality = ImageScaleQuality::Best;
            const QSize cover = size->scaled(target, Qt::KeepAspectRatioByExpanding);
            if (cover.width() < size->width())
                o.fitBox = cover;
            ImageResult img = LoadImageFile(p.Source, o);
            if (img.ok()) {
                QImage thumb = img.image.size() == target ? img.image : ResampleImage(img.image, target, rfBestQuality);
                img.image = QImage();
                if (thumb.isNull()) {
                    d.ThumbError = QStringLiteral("resampling failed");
                } else if (LowerFileExt(p.Thumb) == QLatin1String(".webp")) {
                    QString err;
                    const QByteArray bytes = EncodeWebP(thumb, 100.f, &err);
                    const WriteResult wr = bytes.isEmpty() ? WriteResult{WriteStatus::Failed, err} : WriteFileAtomic(p.Thumb, bytes);
                    d.ThumbOk = wr.ok();
                    d.ThumbError = wr.message;
                } else {
                    ImageSaveOptions so;
                    so.trashReplaced = false;
                    const ImageSaveResult saved = SaveImageFile(p.Thumb, thumb, so);
                    d.ThumbOk = saved.ok();
                    d.ThumbError = saved.message;
                }
            } else {
                d.ThumbError = img.message;
            }
        }
    } else if (m_s.Prop && d.SizeKnown) {
        d.Display = FitProportional(*size, box);
    }
    d.CopyOk = copyOver(p.Source, p.Copy, &d.CopyError);
    return d;
}

void TExport::head(bool doctype, const QStringList& before, const QStringList& after, bool body)
{
    if (doctype)
        w(QStringLiteral("<!DOCTYPE html>"));
    w(QStringLiteral("<HTML>"));
    w(QStringLiteral("         <HEAD><meta charset=\"utf-8\"><TITLE>") + Text(m_s.Title) + QStringLiteral("</TITLE>"));
    w(QStringLiteral("<STYLE>"));
    m_page += before;
    if (isSet(m_s.Style.join(QLatin1Char('\n'))))
        for (const QString& line : m_s.Style)
            w(GalleryHtml::StyleLine(line));
    m_page += after;
    w(QStringLiteral("</STYLE>"));
    w(QStringLiteral("</HEAD>"));
    if (body)
        w(QStringLiteral("<BODY>"));
}

void TExport::headerBlock()
{
    const auto heading = [&](const char* tag, const QString& cls, const QString& text) {
        const QString t = QLatin1String(tag);
        return isSet(cls) ? QLatin1Char('<') + t + QStringLiteral(" align=\"center\" class=\"") + Text(cls) + QStringLiteral("\">")
                                + Text(text) + QStringLiteral("</") + t + QLatin1Char('>')
                          : QLatin1Char('<') + t + QStringLiteral(" align=\"center\">") + Text(text) + QStringLiteral("</") + t
                                + QLatin1Char('>');
    };
    w(heading("h1", m_s.H1Class, m_s.Title));
    if (isSet(m_s.SubTitle))
        w(heading("h2", m_s.H2Class, m_s.SubTitle));
    if (isSet(m_s.Author))
        w(heading("h3", m_s.H3Class, m_s.Author));
    w(kRule);
    w(isSet(m_s.PClass) ? QStringLiteral("<P align=\"left\" class=\"") + Text(m_s.PClass) + QStringLiteral("\">")
                        : QStringLiteral("<p align=\"left\">"));
    if (isSet(m_s.Email) && isSet(m_s.Author)) {
        const QString mail = Text(QString::fromLatin1(m_s.Email.toUtf8().toPercentEncoding(QByteArrayLiteral("@.+-_~!$'*,;=:"))));
        w(QStringLiteral("<b>E-Mail</b> : <a href=\"mailto:") + mail + QStringLiteral("\">") + Text(m_s.Author)
          + QStringLiteral("</a><BR>"));
    }
    if (isSet(m_s.Copyright))
        w(QStringLiteral("<b>Copyright</b> : ") + Text(m_s.Copyright) + QStringLiteral("<BR>"));
    if (isSet(m_s.Link)) {
        const QString scheme = ExtractScheme(m_s.Link).toLower();
        if (scheme == QLatin1String("http:") || scheme == QLatin1String("https:") || scheme == QLatin1String("ftp:")
            || scheme == QLatin1String("file:"))
            w(QStringLiteral("<a href=\"") + GalleryHtml::Url(m_s.Link.trimmed())
              + QStringLiteral("\" target=\"_blank\">Back to main site</a><br>"));
    }
    w(QStringLiteral("</p>"));
    const QString blub = m_s.Blub.join(CRLF);
    if (isSet(blub)) {
        w(isSet(m_s.H3Class) ? QStringLiteral("<h2 align=\"left\" class=\"") + Text(m_s.H3Class) + QStringLiteral("\">Introduction</h2>")
                             : QStringLiteral("<h2 align=\"left\">Introduction</h2>"));
        const bool wrap = !blub.toLower().contains(QStringLiteral("<p"));
        if (wrap)
            w(isSet(m_s.PClass) ? QStringLiteral("<p align=\"left\" class=\"") + Text(m_s.PClass) + QStringLiteral("\">")
                                : QStringLiteral("<P align=\"left\">"));
        m_page += m_s.Blub;
        if (wrap)
            w(QStringLiteral("</P>"));
    }
}

void TExport::footer(bool pclass)
{
    const QString n = IntToStrThousands(m_rows.size());
    const QString count = pclass && isSet(m_s.PClass)
        ? QStringLiteral("<P align=\"center\" class=\"") + Text(m_s.PClass) + QStringLiteral("\">Image Count : ") + n + QStringLiteral("</P>")
        : QStringLiteral("<P align=\"center\">Image Count : ") + n + QStringLiteral("</P>");
    if (m_layout == GalleryType::ShadowedList) {
        w(count);
        w(kRule);
        m_r.ElapsedMs = m_clock.elapsed();
        w(kRule);
    } else {
        w(kRule);
        w(count);
        m_r.ElapsedMs = m_clock.elapsed();
        w(kRule);
    }
    const QString site = QStringLiteral(VISTREL_UPDATE_BASE_URL);
    const QString name = site.isEmpty() ? QStringLiteral("Vistrel")
                                        : QStringLiteral("<a href=\"") + GalleryHtml::Url(site)
                                              + QStringLiteral("\" target=\"_blank\">Vistrel</a>");
    w(QStringLiteral("<P align=\"center\"><font size=-1>Created with ") + name + QStringLiteral("<BR>"));
    w(QStringLiteral("Generated In: ") + FormatMilliseconds(quint32(m_r.ElapsedMs)) + QStringLiteral(" On The : ") + nowText()
      + QStringLiteral("</font></p>"));
    w(QStringLiteral("</BODY>"));
    w(QStringLiteral("</HTML>"));
}

bool TExport::save(const QString& file, bool trashOld)
{
    log(QStringLiteral("Outputting to :") + file);
    QByteArray bytes;
    for (const QString& line : m_page) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    m_page.clear();
    const bool exists = QFileInfo::exists(file) || QFileInfo(file).isSymLink();
    const WriteResult r = WriteFileAtomic(file, bytes, trashOld && exists ? OldFilePolicy::Trash : OldFilePolicy::Replace);
    if (!r.ok()) {
        m_failed = true;
        m_r.status = TGalleryExportResult::Status::Failed;
        m_r.Write = r.status;
        m_r.Message = r.message;
        log(QStringLiteral("Failed to write [") + file + QStringLiteral("]: ") + r.message);
        return false;
    }
    m_r.Written << file;
    return true;
}

void TExport::makeFolders()
{
    QDir().mkpath(m_out);
    if (isSet(m_s.ImageDir))
        QDir().mkpath(m_imageDir);
    const bool thumbs = m_layout == GalleryType::ShadowedList ? m_s.GenerateThumbs : m_s.GenerateThumbs && isSet(m_s.ThumbDir);
    if (thumbs)
        QDir().mkpath(m_thumbDir);
}

void TExport::logCopy(const Plan& p, const Done& d)
{
    const QString folder = m_imageDir;
    if (m_layout == GalleryType::ShadowedList) {
        log(QStringLiteral("Copying : ") + p.Name + QStringLiteral(" to ") + folder);
        return;
    }
    log(QStringLiteral("Copying : [") + p.Name + QStringLiteral("] to [") + folder + QStringLiteral("]"));
    if (d.CopyOk)
        log(QStringLiteral("Copied [") + p.Source + QStringLiteral("] to [") + folder + QStringLiteral("]"));
    else
        log(QStringLiteral("Failed to copy [") + p.Source + QStringLiteral("]!") + (d.CopyError.isEmpty() ? QString() : QLatin1Char(' ') + d.CopyError));
}

void TExport::loop(const std::function<void(int, const Plan&, const Done&)>& cell)
{
    const int n = int(m_plans.size());
    const QString total = IntToStrThousands(n);
    // The thumbnail folders are made here for every existing image, as the workers write into them.
    if (m_s.GenerateThumbs)
        QDir().mkpath(m_thumbDir);
    TOrderedRunOptions options;
    options.Threads = m_threads;
    m_stopped = RunInOrder<Done>(
        n, options, [this](int i) { return prepare(i); },
        [&](int i, Done& d) {
            if (m_stop.load() || d.Skipped)
                return false;
            const Plan& p = m_plans.at(i);
            const QString num = IntToStrThousands(i + 1);
            if (!d.Exists) {
                log(p.Source + QStringLiteral(" - Missing!"));
            } else if (m_s.GenerateThumbs) {
                log(QStringLiteral("Generating Thumbnail: [") + num + QLatin1Char('/') + total + QStringLiteral("] - ") + p.Thumb);
                if (d.ThumbOk)
                    log(QStringLiteral("Finished Generating ThumbNail: (") + p.Thumb + QLatin1Char(')'));
                else
                    log(QStringLiteral("Skipped: ") + p.Name + QStringLiteral(" - Error Loading!"));
            } else if (m_s.Prop) {
                log(QStringLiteral("Analysing : [") + num + QLatin1Char('/') + total + QStringLiteral("] ") + p.Name);
                if (!d.SizeKnown)
                    log(QStringLiteral("Skipped: ") + p.Name + QStringLiteral(" - Error Loading!"));
                log(QStringLiteral("Finished Analysing : ") + p.Name);
            }
            cell(i, p, d);
            if (d.Exists)
                log(QStringLiteral("Image : [") + num + QStringLiteral(" of [") + total + QStringLiteral("] done!"));
            ++m_r.Handled;
            if (m_cb.Progress)
                m_cb.Progress(i + 1, n);
            return true;
        });
    if (m_stop.load() && m_r.Handled < n)
        m_stopped = true;
}

// Cell text of Simple Tabular and the Framed thumbnail strip (target "_Image" or "topframe").
QString TExport::cellText(const Plan& p, const Done& d, const QString& target) const
{
    const QString img = GalleryHtml::Link(m_s.ImageDir, p.Name);
    const QString w = IntToStrThousands(d.W), h = IntToStrThousands(d.H);
    const QString cap = Text(p.Caption);
    if (m_s.GenerateThumbs) {
        if (!d.ThumbOk)
            return {};
        const QString tn = GalleryHtml::Link(m_s.ThumbDir, p.ThumbName);
        const QString pad = QString(12, QLatin1Char(' '));
        return pad + QStringLiteral("<center><p align=\"center\"><a href=\"") + img + QStringLiteral("\" target=\"") + target
            + QStringLiteral("\"><img src=\"") + tn + QStringLiteral("\" border=\"0\"></a><BR>") + CRLF + pad
            + QStringLiteral("<font size=-2>") + cap + QStringLiteral("<BR>") + CRLF + pad + QStringLiteral("<b>Width</b> : ") + w
            + QStringLiteral(" <b>Height</b> : ") + h + QStringLiteral("</font></p></center>") + CRLF;
    }
    if (m_s.Prop && !d.SizeKnown)
        return {};
    const QSize shown = m_s.Prop ? d.Display : QSize(m_s.TNWidth, m_s.TNHeight);
    const QString pad = QString(18, QLatin1Char(' '));
    return pad + QStringLiteral("<center><p align=\"center\"><a href=\"") + img + QStringLiteral("\" target=\"") + target
        + QStringLiteral("\"><img src=\"") + img + QStringLiteral("\" border=\"0\" width=\"") + QString::number(shown.width())
        + QStringLiteral("px\" height=\"") + QString::number(shown.height()) + QStringLiteral("px\"></a>")
        + (m_s.Prop ? QStringLiteral(" <BR>") : QString()) + pad + QStringLiteral("<font size=-2>") + cap + QStringLiteral("<BR>")
        + CRLF + pad + QStringLiteral("<b>Width</b> : ") + w + QStringLiteral(" <b>Height</b> : ") + h
        + QStringLiteral("</font></p></center>") + CRLF;
}

QString TExport::shadowedCellText(const Plan& p, const Done& d) const
{
    const QString img = GalleryHtml::Link(m_s.ImageDir, p.Name);
    const QString w = IntToStrThousands(d.W), h = IntToStrThousands(d.H);
    const QString cap = Text(p.Caption);
    if (m_s.GenerateThumbs) {
        if (!d.ThumbOk)
            return {};
        const QString tn = GalleryHtml::Link(m_s.ThumbDir, p.ThumbName);
        const QString pad = QString(12, QLatin1Char(' '));
        return pad + QStringLiteral("<center><a href=\"") + img + QStringLiteral("\" target=\"_Image\"><img src=\"") + tn
            + QStringLiteral("\" border=\"0\"></a><BR>") + CRLF + pad + QStringLiteral("<font size=-2>") + cap + QStringLiteral("<BR>")
            + CRLF + pad + QStringLiteral("<b>Width</b> :") + w + QStringLiteral(" <b>Height</b> : ") + h
            + QStringLiteral("</font></center>") + CRLF;
    }
    if (m_s.Prop && !d.SizeKnown)
        return {};
    const QSize shown = m_s.Prop ? d.Display : QSize(m_s.TNWidth, m_s.TNHeight);
    const QString pad = QString(18, QLatin1Char(' '));
    const QString inner = m_s.Prop ? QString() : pad;
    return pad + QStringLiteral("<center><a href=\"") + img + QStringLiteral("\" target=\"_Image\"><img src=\"") + img
        + QStringLiteral("\" border=\"0\" width=\"") + QString::number(shown.width()) + QStringLiteral("px\" height=\"")
        + QString::number(shown.height()) + QStringLiteral("px\"></a>") + (m_s.Prop ? QStringLiteral(" <BR>") : QString()) + inner
        + QStringLiteral("<font size=-2>") + cap + QStringLiteral("<BR>") + CRLF + inner + QStringLiteral("<b>Width</b> :") + w
        + QStringLiteral(" <b>Height</b> : ") + h + QStringLiteral("</font></center>") + CRLF;
}

QString TExport::listViewCellText(const Plan& p, const Done& d) const
{
    const QString img = GalleryHtml::Link(m_s.ImageDir, p.Name);
    const QString w = IntToStrThousands(d.W), h = IntToStrThousands(d.H);
    const QString cap = Text(p.Caption);
    const bool cls = isSet(m_s.TDClass);
    const QString c = Text(m_s.TDClass);
    const QString captionOpen = cls
        ? QStringLiteral("<TD align=\"center\" valign=\"middle\" class=\"") + c + QStringLiteral("\" width=40%>")
        : (m_s.GenerateThumbs ? QStringLiteral("<TD valign=\"middle\" align=\"left\" width=25%>")
                              : QStringLiteral("<TD valign=\"middle\" align=\"center\" width=25%>"));
    const QString widthOpen = cls ? QStringLiteral("<TD align=\"center\" valign=\"middle\" class=\"") + c + QStringLiteral("\" width=15%>")
                                  : QStringLiteral("<TD valign=\"middle\" align=\"center\" width=25%>");
    const QString heightOpen = cls ? widthOpen : QStringLiteral("<TD align=\"center\" valign=\"middle\" width=25%>");
    const QString tabs = QStringLiteral("\t\t");
    const QString rest = tabs + captionOpen + cap + QStringLiteral("</TD>") + CRLF + tabs + widthOpen + w + QStringLiteral(" px</TD>")
        + tabs + heightOpen + h + QStringLiteral(" px</TD>") + CRLF;
    if (m_s.GenerateThumbs) {
        if (!d.ThumbOk)
            return QStringLiteral("</TD>") + CRLF + rest;
        const QString tn = GalleryHtml::Link(m_s.ThumbDir, p.ThumbName);
        return QStringLiteral("<center><a href=\"") + img + QStringLiteral("\" target=\"_Image\"><img src=\"") + tn
            + QStringLiteral("\" border=\"0\" align=\"center\"></a></center></TD>") + CRLF + rest;
    }
    if (m_s.Prop && !d.SizeKnown)
        return QStringLiteral("</TD>") + CRLF + rest;
    const QSize shown = m_s.Prop ? d.Display : QSize(m_s.TNWidth, m_s.TNHeight);
    return tabs + QStringLiteral("<center><a href=\"") + img + QStringLiteral("\" target=\"_Image\"><img src=\"") + img
        + QStringLiteral("\" border=\"0\" align=\"center\" width=\"") + QString::number(shown.width()) + QStringLiteral("px\" height=\"")
        + QString::number(shown.height()) + QStringLiteral("px\"></a></center></TD>") + CRLF + rest;
}

// ---------------------------------------------------------------------------------------------
// Layouts

const QStringList& shadowedStyle()
{
    static const QStringList s = {
        QStringLiteral("body {"), QStringLiteral("  font-family: 'lato', sans-serif;"), QStringLiteral("}"),
        QStringLiteral(".container {"), QStringLiteral("  max-width: 1000px;"), QStringLiteral("  margin-left: auto;"),
        QStringLiteral("  margin-right: auto;"), QStringLiteral("  padding-left: 10px;"), QStringLiteral("  padding-right: 10px;"),
        QStringLiteral("}"), QString(),
        QStringLiteral("h2 {"), QStringLiteral("  font-size: 26px;"), QStringLiteral("  margin: 20px 0;"),
        QStringLiteral("  text-align: center;"), QStringLiteral("  small {"), QStringLiteral("    font-size: 0.5em;"),
        QStringLiteral("  }"), QStringLiteral("}"), QString(),
        QStringLiteral(".responsive-table {"),
        QStringLiteral("  li {"), QStringLiteral("    border-radius: 3px;"), QStringLiteral("    padding: 25px 30px;"),
        QStringLiteral("    display: flex;"), QStringLiteral("    justify-content: space-between;"),
        QStringLiteral("    margin-bottom: 25px;"), QStringLiteral("  }"),
        QStringLiteral("  .table-header {"), QStringLiteral("    background-color: #95A5A6;"), QStringLiteral("    font-size: 14px;"),
        QStringLiteral("    text-transform: uppercase;"), QStringLiteral("    letter-spacing: 0.03em;"), QStringLiteral("  }"),
        QStringLiteral("  .table-row {"), QStringLiteral("    background-color: #ffffff;"),
        QStringLiteral("    box-shadow: 0px 0px 9px 0px rgba(0,0,0,0.1);"), QStringLiteral("  }"),
    };
    static const QStringList full = [] {
        QStringList out = s;
        for (int k = 1; k <= 11; ++k)
            out << QStringLiteral("  .col-%1 {").arg(k) << QStringLiteral("    flex-basis: 15%;") << QStringLiteral("  }");
        out << QStringLiteral("  ") << QStringLiteral("  @media all and (max-width: 767px) {")
            << QStringLiteral("    .table-header {") << QStringLiteral("      display: none;") << QStringLiteral("    }")
            << QStringLiteral("    .table-row{") << QStringLiteral("      ") << QStringLiteral("    }")
            << QStringLiteral("    li {") << QStringLiteral("      display: block;") << QStringLiteral("    }")
            << QStringLiteral("    .col {") << QStringLiteral("      ") << QStringLiteral("      flex-basis: 100%;")
            << QStringLiteral("      ") << QStringLiteral("    }")
            << QStringLiteral("    .col {") << QStringLiteral("      display: flex;") << QStringLiteral("      padding: 10px 0;")
            << QStringLiteral("      &:before {") << QStringLiteral("        color: #6C7A89;")
            << QStringLiteral("        padding-right: 10px;") << QStringLiteral("        content: attr(data-label);")
            << QStringLiteral("        flex-basis: 50%;") << QStringLiteral("        text-align: right;")
            << QStringLiteral("      }") << QStringLiteral("    }") << QStringLiteral("  }") << QStringLiteral("}");
        return out;
    }();
    return full;
}

void TExport::shadowedList()
{
    log(QStringLiteral("Starting Export of Shadowed List HTML Gallery"));
    head(false, shadowedStyle(), {});
    headerBlock();
    w(kRule);
    w(QStringLiteral("<ul class=\"responsive-table\">"));
    makeFolders();
    int col = 1;
    w(QStringLiteral("<li class=\"table-row\">"));
    loop([&](int, const Plan& p, const Done& d) {
        w(QStringLiteral("     <div class=\"col col-") + QString::number(col) + QStringLiteral("\">"));
        if (d.Exists) {
            logCopy(p, d);
            w(shadowedCellText(p, d));
        }
        w(QStringLiteral("    </div>"));
        if (!d.Exists)
            return;
        if (++col > m_s.Rows) {
            log(QStringLiteral("New Row!"));
            w(QStringLiteral("</li>"));
            w(QStringLiteral("<li class=\"table-row\">"));
            col = 1;
        }
    });
    w(QStringLiteral("</LI>"));
    w(QStringLiteral("</UL>"));
    footer(false);
    save(m_r.IndexFile, true);
}

void TExport::simpleTabular()
{
    log(QStringLiteral("Starting Export of Simple HTML Gallery"));
    head(false, {}, {});
    headerBlock();
    w(kRule);
    w(QStringLiteral("<center>"));
    w(tableElement());
    makeFolders();
    int col = 1;
    w(rowOpening());
    loop([&](int, const Plan& p, const Done& d) {
        w(isSet(m_s.TDClass) ? QStringLiteral("\t\t<TD class=\"") + Text(m_s.TDClass) + QStringLiteral("\">") : QStringLiteral("\t\t<TD>"));
        if (d.Exists) {
            w(cellText(p, d, QStringLiteral("_Image")));
            logCopy(p, d);
        }
        w(QStringLiteral("\t\t</TD>"));
        if (!d.Exists)
            return;
        if (++col > m_s.Rows) {
            log(QStringLiteral("New Row!"));
            w(QStringLiteral("\t</TR>"));
            w(rowOpening());
            col = 1;
        }
    });
    w(QStringLiteral("\t</TR>"));
    w(QStringLiteral("</TABLE>"));
    w(QStringLiteral("</center>"));
    footer(true);
    save(m_r.IndexFile, true);
}

void TExport::listViewTabular()
{
    log(QStringLiteral("Starting Export of List View HTML Gallery"));
    head(false, {},
         {QStringLiteral("table {"), QStringLiteral("    box-shadow: 0px 0px 9px 0px rgba(0,0,0,0.1);"), QStringLiteral("}"),
          QStringLiteral(".tableheader {"), QStringLiteral("    background-color: navy;"), QStringLiteral("    color: white;"),
          QStringLiteral("    font-size: 10px;"), QStringLiteral("}")});
    headerBlock();
    w(kRule);
    w(QStringLiteral("<center>"));
    w(tableElement());
    makeFolders();
    const QString tnw = QString::number(m_s.TNWidth);
    w(rowOpening());
    w(QStringLiteral("\t\t<TD class=\"tableheader\" width=\"") + tnw
      + QStringLiteral("px\" align=\"left\"><font size=+1><b>Thumbnail</b></font></TD>"));
    w(QStringLiteral("\t\t<TD class=\"tableheader\" width=40% align=\"left\"><font size=+1><b>Caption</b></font></TD>"));
    w(QStringLiteral("\t\t<TD class=\"tableheader\" width=15% align=\"center\"><font size=+1><b>Width</b></font></TD>"));
    w(QStringLiteral("\t\t<TD class=\"tableheader\" width=15% align=\"center\"><font size=+1><b>Height</b></font></TD>"));
    w(QStringLiteral("\t</TR>"));
    w(rowOpening());
    loop([&](int, const Plan& p, const Done& d) {
        w(isSet(m_s.TDClass) ? QStringLiteral("\t\t<TD class=\"") + Text(m_s.TDClass) + QStringLiteral("\" valign=\"middle\" width=\"") + tnw
                                   + QStringLiteral("px\" align=\"left\">")
                             : QStringLiteral("\t\t<TD valign=\"middle\" width=\"") + tnw + QStringLiteral("px\" align=\"left\">"));
        if (!d.Exists) {
            w(QStringLiteral("\t\t</TD>"));
            return;
        }
        w(listViewCellText(p, d));
        logCopy(p, d);
        w(QStringLiteral("\t</TR>"));
        w(rowOpening());
    });
    w(QStringLiteral("\t</TR>"));
    w(QStringLiteral("</TABLE>"));
    w(QStringLiteral("</center>"));
    footer(true);
    save(m_r.IndexFile, true);
}

void TExport::framed()
{
    log(QStringLiteral("Starting Export of Framed HTML Gallery"));
    // The index page: a frameset of the cover and the thumbnail strip.
    head(true, {}, {}, false);
    w(QStringLiteral("         <frameset rows=\"70%, ") + QString::number(m_s.TNHeight + 100) + QStringLiteral("px\">"));
    w(QStringLiteral("                  <frame name=\"topframe\" src=\"cover.html\" frameborder=0 noresize />"));
    w(QStringLiteral("                  <frame name=\"thumbs\" src=\"thumbs.html\" frameborder=0 noresize />"));
    w(QStringLiteral("         </frameset>"));
    w(QStringLiteral("</HTML>"));
    QDir().mkpath(m_out);
    if (!save(m_r.IndexFile, false))
        return;
    // The cover page.
    head(true, {}, {});
    headerBlock();
    w(QStringLiteral("</BODY>"));
    w(QStringLiteral("</HTML>"));
    if (!save(m_out + QStringLiteral("cover.html"), false))
        return;
    log(QStringLiteral("Starting generation of thumbnail frame!"));
    // The thumbnail strip: one table row.
    head(true, {}, {});
    w(QStringLiteral("<center>"));
    const QString nums = QStringLiteral(" cellspacing=") + QString::number(m_s.Cellspacing) + QStringLiteral(" cellpadding=")
        + QString::number(m_s.Cellpadding) + QStringLiteral(" border=") + QString::number(m_s.Border);
    w(isSet(m_s.TableClass) ? QStringLiteral("<table height=100%") + nums + QStringLiteral(" class=\"") + Text(m_s.TableClass)
                                  + QStringLiteral("\" align=\"center\">")
                            : QStringLiteral("<table width=100%") + nums + QStringLiteral(" align=\"center\">"));
    makeFolders();
    const QString tnw = QString::number(m_s.TNWidth);
    const QString nb5 = QStringLiteral("&nbsp;").repeated(5);
    w(rowOpening());
    w(QStringLiteral("\t\t<TD width=\"") + tnw + QStringLiteral("px\" align=\"center\" valign=\"middle\">") + nb5
      + QStringLiteral("<a href=\"cover.html\" target=\"topframe\">Index</a>") + QStringLiteral("&nbsp;").repeated(4)
      + QStringLiteral("</TD>"));
    loop([&](int, const Plan& p, const Done& d) {
        w(isSet(m_s.TDClass) ? QStringLiteral("\t\t<TD class=\"") + Text(m_s.TDClass) + QStringLiteral("\" valign=\"middle\" width=\"") + tnw
                                   + QStringLiteral("px\" align=\"center\">") + nb5
                             : QStringLiteral("\t\t<TD width=\"") + tnw + QStringLiteral("px\" align=\"center\" valign=\"middle\">") + nb5);
        if (d.Exists) {
            w(cellText(p, d, QStringLiteral("topframe")));
            logCopy(p, d);
        }
        w(QStringLiteral("\t\t") + nb5 + QStringLiteral("</TD>"));
    });
    w(QStringLiteral("\t</TR>"));
    w(QStringLiteral("</TABLE>"));
    w(QStringLiteral("</center>"));
    w(QStringLiteral("</BODY>"));
    w(QStringLiteral("</HTML>"));
    save(m_out + QStringLiteral("thumbs.html"), true);
    m_r.ElapsedMs = m_clock.elapsed();
}

TGalleryExportResult TExport::Run()
{
    m_clock.start();
    if (!checkSettings())
        return m_r;
    planNames();
    switch (m_layout) {
    case GalleryType::SimpleTabular: simpleTabular(); break;
    case GalleryType::ShadowedList: shadowedList(); break;
    case GalleryType::ListViewTabular: listViewTabular(); break;
    case GalleryType::Framed: framed(); break;
    }
    if (!m_failed && m_stopped)
        m_r.status = TGalleryExportResult::Status::Stopped;
    log(m_stopped ? QStringLiteral("Aborted Processing!") : QStringLiteral("Finished Processing"));
    log(QString());
    if (m_r.ElapsedMs != 0) {
        log(QStringLiteral("Processing Took : ") + FormatMilliseconds(quint32(m_r.ElapsedMs)));
        log(QString());
    }
    return m_r;
}
}  // namespace

TGalleryExportResult RunGalleryExport(const TGalleryExportInput& input, const std::atomic<bool>& stop,
                                      const TGalleryExportCallbacks& callbacks)
{
    TExport job(input, stop, callbacks);
    return job.Run();
}
