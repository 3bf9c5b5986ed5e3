/*
 * Lays image files out as captioned thumbnails on numbered sheets and writes each sheet to a
 * picture file. The dialog edits settings kept in the INI file, and the command hands them with
 * the file list to a job. Prepare must succeed before Run, because it computes the layout, the
 * rows that get a cell and the number of sheets. Run then draws one sheet after another, lets
 * workers encode them into staging files and moves these to their final names in page order, so a
 * failure or a stop leaves the first pages complete.
 */
#include "uContactSheet.h"

#include <QApplication>
#include <QBuffer>
#include <QImageWriter>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

#include "foundation/uAtomicWrite.h"
#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uFileOperations.h"
#include "foundation/uDLGRenameMacro.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uMacros.h"
#include "foundation/uOrderedRun.h"
#include "foundation/uPicker.h"
#include "foundation/uTextUtils.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"
#include "shell/uToolsCommands.h"
#include "uGeneratorFileList.h"
#include "uGeneratorRun.h"

namespace {
const QString kSection = QStringLiteral("Dialogs");
const QString kInfoSection = QStringLiteral("Dialogs_ContactSheet_Information");
const QString kTitle = QStringLiteral("Generate Contact Sheet");

// key("Type") gives "ContactSheet_Type". Read and Write have to use the same field names, or a
// stored value is not found again.
QString key(const char* field) { return QStringLiteral("ContactSheet_") + QLatin1String(field); }

// Rounds to the closest integer, halves to the even neighbour.
int roundHalfEven(double v) { return int(std::nearbyint(v)); }

QFont textFont(const QString& face, int pixels)
{
    QFont f(face);
    // QFont takes pixel sizes above 0 only.
    f.setPixelSize(qMax(1, pixels));
    return f;
}

QSize textSize(const QFont& font, const QString& text)
{
    const QFontMetrics fm(font);
    // The rectangle of 2^20 x 2^20 pixels is merely roomy: the result is the extent of the text
    // itself, with its line breaks counted.
    return fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop, text).size();
}

// A header line centred at the top of the sheet, or a footer line at its bottom.
void drawSheetLine(QPainter& p, QSize sheet, const QString& face, const QString& text, const QColor& colour,
                   bool atBottom)
{
    const QFont f = textFont(face, 12);
    const QSize s = textSize(f, text);
    const int sheetWidth = sheet.width();
    // The height of the measured text decides where a footer starts, so a footer of several lines
    // grows upwards from the bottom edge.
    const int y = atBottom ? sheet.height() - s.height() : 0;
    p.setFont(f);
    p.setPen(colour);
    // Text wider than the sheet gets a negative left and loses both ends: 140 pixels on a sheet of
    // 100 start at 50 - 70 = -20.
    p.drawText(QRect(sheetWidth / 2 - s.width() / 2, y, s.width(), s.height()), Qt::AlignLeft | Qt::AlignTop, text);
}
}

// ---------------------------------------------------------------------------------------------
// Settings

QStringList TContactSheetSettings::DefaultInformation()
{
    return {QStringLiteral("{filenamepart}.{filenameext}"), QStringLiteral("{commaimagewidth} x {commaimageheight} px")};
}

void TContactSheetSettings::Read(const TBigIniFile& ini)
{
    SheetWidth = ini.ReadInteger(kSection, key("SheetWidth"), 768);
    SheetHeight = ini.ReadInteger(kSection, key("SheetHeight"), 1123);
    SheetMargin = ini.ReadInteger(kSection, key("SheetMargin"), 50);
    SheetBG = ini.ReadColor(kSection, key("SheetBG"), ColorText::clWhite);
    ThumbWidth = ini.ReadInteger(kSection, key("ThumbWidth"), 150);
    ThumbHeight = ini.ReadInteger(kSection, key("ThumbHeight"), 150);
    // The thumbnail margin has no INI entry; each read starts it at 15.
    ThumbMargin = 15;
    ThumbBG = ini.ReadColor(kSection, key("ThumbBG"), 0xC0C0C0);
    FontFace = ini.ReadString(kSection, key("FontFace"), QStringLiteral("Calibri"));
    FontSize = ini.ReadInteger(kSection, key("FontSize"), 10);
    TextFore = ini.ReadColor(kSection, key("TextFore"), ColorText::clBlack);
    TextBG = ini.ReadColor(kSection, key("TextBG"), ColorText::clWhite);
    Header = ini.ReadString(kSection, key("Header"), QStringLiteral("Page: {page}"));
    ShowHeader = ini.ReadBool(kSection, key("ShowHeader"), true);
    Footer = ini.ReadString(kSection, key("Footer"), QStringLiteral("Page Count: {pagecount}"));
    ShowFooter = ini.ReadBool(kSection, key("ShowFooter"), true);
    QStringList info;
    ini.ReadNumberedList(kInfoSection, info);
    // Without stored lines the default caption takes their place.
    Information = info.isEmpty() ? DefaultInformation() : info;
    ShowInformation = ini.ReadBool(kSection, key("ShowInformation"), true);
    Filename = ini.ReadString(kSection, key("Filename"), QStringLiteral("Sheet {pageleadhundred}"));
    OutputDir = ini.ReadString(kSection, key("OutputDir"), QString());
    Type = ini.ReadInteger(kSection, key("Type"), 1);
}

void TContactSheetSettings::Write(TBigIniFile& ini) const
{
    ini.WriteInteger(kSection, key("SheetWidth"), SheetWidth);
    ini.WriteInteger(kSection, key("SheetHeight"), SheetHeight);
    ini.WriteInteger(kSection, key("SheetMargin"), SheetMargin);
    ini.WriteColor(kSection, key("SheetBG"), SheetBG);
    ini.WriteInteger(kSection, key("ThumbWidth"), ThumbWidth);
    ini.WriteInteger(kSection, key("ThumbHeight"), ThumbHeight);
    ini.WriteColor(kSection, key("ThumbBG"), ThumbBG);
    ini.WriteString(kSection, key("FontFace"), FontFace);
    ini.WriteInteger(kSection, key("FontSize"), FontSize);
    ini.WriteColor(kSection, key("TextFore"), TextFore);
    ini.WriteColor(kSection, key("TextBG"), TextBG);
    ini.WriteString(kSection, key("Header"), Header);
    ini.WriteBool(kSection, key("ShowHeader"), ShowHeader);
    ini.WriteString(kSection, key("Footer"), Footer);
    ini.WriteBool(kSection, key("ShowFooter"), ShowFooter);
    ini.WriteNumberedList(kInfoSection, Information);
    ini.WriteBool(kSection, key("ShowInformation"), ShowInformation);
    ini.WriteString(kSection, key("Filename"), Filename);
    ini.WriteString(kSection, key("OutputDir"), OutputDir);
    ini.WriteInteger(kSection, key("Type"), Type);
}

// ---------------------------------------------------------------------------------------------
// Layout, tokens and names

QPoint TContactSheetLayout::CellOrigin(int slot, int margin) const
{
    // Slots fill a row from left to right before the next row begins. The step is one pixel more
    // than the cell. With 3 columns, cells of 180 x 180 and both starts at 50, slot 4 is column 1
    // of row 1 and lies at (231, 231).
    const int col = slot % Columns, row = slot / Columns;
    return {FirstLeft + col * (CellWidth + 1), margin + row * (CellHeight + 1)};
}

TContactSheetLayout TContactSheetLayout::Compute(const TContactSheetSettings& s)
{
    TContactSheetLayout l;
    // The first failed test names the error. The area is multiplied in 64 bits, since 65535 x
    // 65535 does not fit an int. Once all tests have passed, a cell is at least 1 pixel wide, so
    // the division below cannot be by zero.
    if (s.SheetWidth < 1 || s.SheetHeight < 1)
        l.Error = QStringLiteral("The sheet needs a width and a height of at least 1 pixel.");
    else if (qint64(s.SheetWidth) * s.SheetHeight > kGeneratorMaxPixels)
        l.Error = QStringLiteral("A sheet of %1 x %2 pixels is too large: at most %3 pixels are allowed.")
                      .arg(IntToStrThousands(s.SheetWidth), IntToStrThousands(s.SheetHeight),
                           IntToStrThousands(kGeneratorMaxPixels));
    else if (s.ThumbWidth < 1 || s.ThumbHeight < 1)
        l.Error = QStringLiteral("The thumbnails need a width and a height of at least 1 pixel.");
    else if (s.ThumbWidth > s.SheetWidth || s.ThumbHeight > s.SheetHeight)
        l.Error = QStringLiteral("The thumbnails are larger than the sheet.");
    else if (s.SheetMargin < 0 || s.ThumbMargin < 0)
        l.Error = QStringLiteral("Margins cannot be negative.");
    else if (s.FontSize < 1)
        l.Error = QStringLiteral("The font size must be at least 1.");
    // The grid is not computed after an error, so a caller has to look at Error before using the
    // layout.
    if (!l.Error.isEmpty())
        return l;
    const int SW = s.SheetWidth, SH = s.SheetHeight, SM = s.SheetMargin;
    l.CellWidth = s.ThumbWidth + 2 * s.ThumbMargin;
    l.CellHeight = s.ThumbHeight + 2 * s.ThumbMargin;
    // With the default settings, (768 - 50) / 180 = 3.99 rounds to 4 columns. FirstLeft becomes
    // 768 - 100 - 4 * 180 = -52 and is raised to the margin of 50. The guess serves this left edge
    // alone; the real number of columns is counted below.
    const int columnsGuess = roundHalfEven(double(SW - SM) / l.CellWidth);
    l.FirstLeft = SW - 2 * SM - columnsGuess * l.CellWidth;
    if (l.FirstLeft < SM)
        l.FirstLeft = SM;
    // A cell starts a new row once its left reaches the sheet width less margin and thumb;
    // a sheet ends once a row's top reaches the sheet height less margin and thumb.
    const int rightLimit = SW - SM - s.ThumbWidth, bottomLimit = SH - SM - s.ThumbHeight;
    // One column is kept however narrow the sheet is. In the default layout the limit is 768 - 50
    // - 150 = 568: the lefts 231 and 412 lie below it, 593 does not, so there are 3 columns.
    l.Columns = 1;
    while (l.FirstLeft + l.Columns * (l.CellWidth + 1) < rightLimit)
        ++l.Columns;
    // Rows are counted the same way from the sheet margin: with a limit of 1123 - 50 - 150 = 923,
    // the tops 231, 412, 593 and 774 fit and 955 does not, which makes 5 rows.
    l.Rows = 1;
    while (SM + l.Rows * (l.CellHeight + 1) < bottomLimit)
        ++l.Rows;
    return l;
}

// Replaces the tokens one after another throughout the text. The closing brace belongs to each
// token, so {page} does not match the beginning of {pagetotal} and the order of the calls is free.
QString ReplacePageTokens(const QString& text, int page, int total)
{
    QString t = text;
    t = ReplaceAllText(t, QStringLiteral("{page}"), QString::number(page));
    t = ReplaceAllText(t, QStringLiteral("{pageleadzero}"), ZeroPadNumber(page, false));
    t = ReplaceAllText(t, QStringLiteral("{pageleadhundred}"), ZeroPadNumber(page, true));
    t = ReplaceAllText(t, QStringLiteral("{pagetotal}"), QString::number(total));
    t = ReplaceAllText(t, QStringLiteral("{pagetotalleadzero}"), ZeroPadNumber(total, false));
    t = ReplaceAllText(t, QStringLiteral("{pagetotalleadhundred}"), ZeroPadNumber(total, true));
    // The default footer's token: the page count.
    t = ReplaceAllText(t, QStringLiteral("{pagecount}"), QString::number(total));
    return t;
}

// Turns the Type setting into a file extension, for example 0 into ".tif" and 4 into ".webp". A
// number outside the table, as a hand-edited INI file may hold, gives ".png".
QString ContactSheetExtension(int type)
{
    static const char* const ext[] = {".tif", ".png", ".jpg", ".bmp", ".webp", ".avif"};
    return type >= 0 && type < 6 ? QString::fromLatin1(ext[type]) : QStringLiteral(".png");
}

QString ContactSheetFileName(const TContactSheetSettings& s, int page, int total)
{
    // A typed image extension ("Sheet.png") is dropped; other dots are part of the name.
    QString name = s.Filename.trimmed();
    // The dot has to come after the last slash, so "a.png/Sheet" keeps its folder part. The
    // extension is cut before the tokens are filled in.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > name.lastIndexOf(QLatin1Char('/')) && dot >= 0 && IsImageExtension(name.mid(dot).toLower()))
        name.truncate(dot);
    name = ReplacePageTokens(name, page, total);
    const QString ext = ContactSheetExtension(s.Type);
    const QString full = AddTrailingBackslash(s.OutputDir.trimmed()) + name + ext;
    // TIFF sheets are written here (see saveSheet); the other types by the shared writer.
    return ext == QLatin1String(".tif") ? full : ImageOutputName(full);
}

// ---------------------------------------------------------------------------------------------
// The job

TContactSheetJob::TContactSheetJob(TContactSheetSettings settings, QStringList files)
    : m_s(std::move(settings)), m_files(std::move(files))
{
}

// Makes the checks that are possible before drawing and fills m_layout, m_placed and m_total, on
// which the other methods of the job rely. Earlier results are cleared first, so it can be called
// again. A refusal leaves its reason in m_result and returns false; nothing has been written by
// then.
bool TContactSheetJob::Prepare()
{
    m_result = {};
    m_placed.clear();
    m_total = 0;
    auto refuse = [this](const QString& message) {
        m_result.status = TContactSheetResult::Status::Refused;
        m_result.Message = message;
        return false;
    };
    m_layout = TContactSheetLayout::Compute(m_s);
    if (!m_layout.Error.isEmpty())
        return refuse(m_layout.Error);
    const QString dir = m_s.OutputDir.trimmed();
    if (dir.isEmpty() || m_s.Filename.trimmed().isEmpty())
        return refuse(QStringLiteral("Choose an output folder and a file name."));
    if (!QFileInfo(dir).isDir())
        return refuse(QStringLiteral("The output folder does not exist:\n") + dir);

    // Headers only: which rows are images at all. Missing files and files no reader
    // recognises take no cell.
    enum Probe { Image, Missing, NotImage };
    // blockingMapped waits for all probes and returns them in the order of the input, whichever
    // thread finishes first. The loop below needs this to match probes[i] with m_files[i].
    const QList<Probe> probes = QtConcurrent::blockingMapped(GeneratorDecodePool(), m_files, [](const QString& f) {
        if (!QFileInfo(f).isFile())
            return Missing;
        return GetImageDimensions(f) ? Image : NotImage;
    });
    // m_placed holds row numbers of m_files rather than paths: if the second of three files is
    // missing, it becomes 0, 2. Captions and messages can so refer to the row in the user's list,
    // and a file listed twice gets two cells.
    for (int i = 0; i < m_files.size(); ++i) {
        if (probes[i] == Image)
            m_placed << i;
        else if (probes[i] == Missing)
            m_result.Missing << m_files[i];
        else
            m_result.Unreadable << m_files[i] + QStringLiteral(" - not a readable image");
    }
    if (m_placed.isEmpty())
        return refuse(QStringLiteral("None of the listed files is a readable image."));
    const int k = m_layout.PerSheet();
    // Rounds up: 31 images at 15 per sheet give (31 + 14) / 15 = 3 sheets.
    m_total = (int(m_placed.size()) + k - 1) / k;
    // The names may contain the page total, so they cannot be checked before the sheets are
    // counted.
    const QStringList names = OutputFiles();
    // A typed file name may hold slashes or "..", so each finished name is compared with the
    // output folder.
    for (const QString& name : names)
        if (!PathInsideFolder(name, dir))
            return refuse(QStringLiteral("The file name leads outside the output folder:\n") + name);
    // The set merges equal names: a plain "Sheet" for 3 sheets leaves 1 entry against 3 names.
    // Without this refusal a later sheet would aim at the file of an earlier one. names[0] exists,
    // as there is at least one sheet here.
    if (QSet<QString>(names.cbegin(), names.cend()).size() != names.size())
        return refuse(QStringLiteral("The file name gives several sheets the same name (") + QFileInfo(names[0]).fileName()
                      + QStringLiteral("); put a page token such as {page} into it."));
    return true;
}

// Builds the names in page order, sheet n at index n - 1, which Run uses to pair sheets and names.
// It needs the total that Prepare has counted.
QStringList TContactSheetJob::OutputFiles() const
{
    QStringList out;
    for (int n = 1; n <= m_total; ++n)
        out << ContactSheetFileName(m_s, n, m_total);
    return out;
}

// Lists the names already taken, for the question before the job starts. The answer holds for the
// moment of the call; Run looks again for each sheet when it may not replace files.
QStringList TContactSheetJob::ExistingOutputs() const
{
    QStringList out;
    for (const QString& f : OutputFiles())
        if (QFileInfo::exists(f))
            out << f;
    return out;
}

// Draws one sheet, counted from 1. A null image means that the page does not exist or that a stop
// was asked for. Both pointers may be null. The workers touch progress alone; result is changed
// after they have finished, on the calling thread, and therefore needs no lock.
QImage TContactSheetJob::RenderSheet(int page, TContactSheetResult* result, TContactSheetProgress* progress)
{
    const int SW = m_s.SheetWidth, SH = m_s.SheetHeight, SM = m_s.SheetMargin;
    const int TW = m_s.ThumbWidth, TH = m_s.ThumbHeight;
    const int CW = m_layout.CellWidth, CH = m_layout.CellHeight;
    const int k = m_layout.PerSheet();
    // With 31 images at 15 per sheet, page 3 takes the entries from 30 up to but not including 31,
    // a single cell.
    const int first = (page - 1) * k, last = qMin(int(m_placed.size()), page * k);
    if (page < 1 || first >= last)
        return {};

    // Decode this sheet's thumbnails in parallel; the sheet itself is drawn in order.
    struct Thumb {
        int Row;
        ImageResult Image;
    };
    QList<int> rows = m_placed.mid(first, last - first);
    const QList<Thumb> thumbs = QtConcurrent::blockingMapped(GeneratorDecodePool(), rows, [&](int row) {
        Thumb t{row, {}};
        // After a stop, thumbnails not yet begun return empty at once, while a decode already
        // running goes on to its end.
        if (progress && progress->Stop)
            return t;
        ImageLoadOptions o;
        o.fitBox = QSize(TW, TH);
        o.quality = ImageScaleQuality::Best;
        // at(): operator[] on the shared list would detach it from several threads at once.
        t.Image = LoadImageFile(m_files.at(row), o);
        if (progress)
            ++progress->Done;
        return t;
    });
    // The empty thumbnails of a stopped sheet would otherwise be drawn as blank cells and reported
    // as unreadable files.
    if (progress && progress->Stop)
        return {};

    QImage sheet(SW, SH, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(ColorText::ToQColor(m_s.SheetBG));
    QPainter p(&sheet);
    const QColor textColour = ColorText::ToQColor(m_s.TextFore);
    if (m_s.ShowHeader)
        drawSheetLine(p, sheet.size(), m_s.FontFace, ReplacePageTokens(m_s.Header, page, m_total), textColour, false);
    const QFont captionFont = textFont(m_s.FontFace, m_s.FontSize);
    const QString info = m_s.Information.join(QLatin1Char('\n'));
    for (int slot = 0; slot < thumbs.size(); ++slot) {
        const Thumb& t = thumbs[slot];
        const QPoint o = m_layout.CellOrigin(slot, SM);
        const int x = o.x(), y = o.y();
        // Source mode puts the cell colour in place of the sheet's pixels instead of blending the
        // two. SourceOver has to come back before the thumbnail is drawn, so that its transparent
        // parts show the cell colour.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // The filled square is one pixel smaller than the cell and the step one larger, so a strip
        // of 2 pixels in the sheet colour separates neighbours: 179 filled out of every 181.
        p.fillRect(QRect(x, y, CW - 1, CH - 1), ColorText::ToQColor(m_s.ThumbBG));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (t.Image.ok()) {
            const QImage& img = t.Image.image;
            // Centred across the cell but set against its top edge: an image 100 wide in a cell of
            // 180 starts at x + 90 - 50 = x + 40. Both vertical margins thus end up below the
            // thumbnail box, as room for the caption.
            p.drawImage(QPoint(x + CW / 2 - img.width() / 2, y), img);
            if (result)
                ++result->Cells;
        } else if (result) {
            // Prepare has read no more than the header, so a file can still fail here. It keeps
            // its empty cell and its caption, and the sheets that follow do not shift.
            result->Unreadable << m_files[t.Row] + QStringLiteral(" - ") + t.Image.message;
        }
        if (!m_s.ShowInformation)
            continue;
        // File macros are expanded first and page tokens replaced in the result, so one caption
        // template can use both kinds.
        const QString caption = ReplacePageTokens(ExpandFileMacros(m_files[t.Row], info, t.Row), page, m_total);
        const QSize ts = textSize(captionFont, caption);
        p.setFont(captionFont);
        p.setPen(textColour);
        // A caption smaller than the cell is drawn at its own size, starting right under the
        // thumbnail box. A larger one is wrapped to the cell's width and centred in the strip left
        // over, 180 - 150 = 30 pixels high by default; as clipping is off, it may run past the
        // strip.
        if (ts.width() < CW && ts.height() < CH)
            p.drawText(QRect(x + CW / 2 - ts.width() / 2, y + TH, ts.width(), ts.height()), Qt::AlignHCenter | Qt::AlignTop,
                       caption);
        else
            p.drawText(QRect(x, y + TH, CW, CH - TH), Qt::AlignCenter | Qt::TextWordWrap | Qt::TextDontClip, caption);
    }
    if (m_s.ShowFooter)
        drawSheetLine(p, sheet.size(), m_s.FontFace, ReplacePageTokens(m_s.Footer, page, m_total), Qt::black, true);
    p.end();
    return sheet.convertToFormat(QImage::Format_ARGB32);
}

namespace {
// One sheet encoded into its staging file, waiting to take its name.
struct StagedSheet {
    QString temp;   // empty when the encoding or the write failed
    QString error;  // why, naming the sheet's own file
};

// Encodes a sheet into a staging file. The shared image writer has no TIFF output, so TIFF
// sheets are encoded here and written through the atomic writer.
StagedSheet stageSheet(const QString& stage, int page, const QString& name, const QImage& sheet)
{
    StagedSheet st;
    // The page number names the staging file, for example "3.png", so sheets encoded at the same
    // time do not collide. The extension is that of the final name.
    const QString temp = stage + QLatin1Char('/') + QString::number(page) + QLatin1Char('.') + QFileInfo(name).suffix();
    if (LowerFileExt(name) != QLatin1String(".tif")) {
        ImageSaveOptions o;
        // Whatever lies in the staging folder may be overwritten without going to the trash. The
        // user's own older file is dealt with later, when the sheet takes its name.
        o.replaceExisting = true;
        o.trashReplaced = false;
        const ImageSaveResult saved = SaveImageFile(temp, sheet, o);
        // The writer can report a name other than the one asked for, and then that is the file to
        // move. Error messages get the sheet's own name in place of the staging path, which would
        // mean nothing to the user.
        if (saved.ok())
            st.temp = saved.writtenName.isEmpty() ? temp : saved.writtenName;
        else
            st.error = QString(saved.message).replace(temp, name);
        return st;
    }
    // The TIFF is encoded in memory first, so a failed encoding leaves no file behind.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    if (!writer.write(sheet)) {
        st.error = QStringLiteral("TIFF encoding failed: ") + writer.errorString();
        return st;
    }
    const WriteResult written = WriteFileAtomic(temp, bytes);
    if (written.ok())
        st.temp = temp;
    else
        st.error = QString(written.message).replace(temp, name);
    return st;
}

// Largest total of sheet pixels waiting to be encoded at once.
constexpr qint64 kSheetQueueBytes = qint64(1) << 30;
}  // namespace

// Draws, encodes and places the sheets, and returns when all are dealt with. It starts from the
// result of Prepare, which already lists the skipped files, and needs that call to have succeeded.
// After the first failure no further sheet takes its name, so Written is an unbroken run of pages
// from the first.
TContactSheetResult TContactSheetJob::Run(bool replaceExisting, TContactSheetProgress* progress)
{
    TContactSheetResult r = m_result;
    r.status = TContactSheetResult::Status::Ok;
    if (progress)
        progress->Total = int(m_placed.size());
    const QStringList names = OutputFiles();

    // Sheets are drawn here one after another (their thumbnails decode in parallel) and
    // encoded on workers; they take their names in page order, an existing file only when
    // allowed and then going to the trash.
    const qint64 sheetBytes = qint64(m_s.SheetWidth) * m_s.SheetHeight * 4;
    TOrderedRunOptions options;
    // Bounds the memory held by waiting sheets. A default sheet takes about 3.4 MB, so 1 GiB would
    // hold 311 and the limit is twice the thread count; a sheet of 8192 x 8192 takes 256 MiB and
    // would allow 4 at most. One sheet is let through whatever its size, or nothing would ever be
    // written.
    options.MaxInFlight = int(std::clamp<qint64>(kSheetQueueBytes / std::max<qint64>(sheetBytes, 1), 1,
                                                 qint64(OrderedRunThreads(options)) * 2));
    // Declared before the tail and therefore destroyed after it, because the tail's jobs write
    // into these folders.
    TStagingFolders staging(QStringLiteral(".sheets-XXXXXX"));
    TOrderedTail<StagedSheet> tail(options);
    int committed = 0;
    bool failed = false;
    // Takes the oldest sheet and gives it its final name. committed serves as the index into
    // names, which works because sheets come out in the order in which they were added. This runs
    // on the thread of Run alone, so r, failed and committed need no lock.
    const auto commitOldest = [&] {
        StagedSheet st = tail.TakeOldest();
        const QString& name = names[committed];
        // Once a sheet has failed, the later ones are just cleared away. For a sheet whose
        // encoding failed too, the name is empty and remove merely returns false.
        if (failed) {
            QFile::remove(st.temp);
            return;
        }
        const QFileInfo target(name);
        // exists() follows a link and is false when its target is gone, so isSymLink() is asked as
        // well to count such a link as a taken name.
        if (st.error.isEmpty() && !replaceExisting && (target.exists() || target.isSymLink())) {
            QFile::remove(st.temp);
            st.error = QStringLiteral("The file already exists: ") + name;
        }
        if (st.error.isEmpty()) {
            const WriteResult placed = MoveIntoPlace(st.temp, name);
            if (!placed.ok())
                st.error = placed.message;
        }
        // Failures of the encoding, of a taken name and of the move all arrive here. The first one
        // sets the status and message; later sheets return above and cannot overwrite it.
        if (!st.error.isEmpty()) {
            failed = true;
            r.status = TContactSheetResult::Status::WriteError;
            r.Message = QStringLiteral("The sheet could not be written to ") + name + QStringLiteral(":\n") + st.error;
            return;
        }
        r.Written << name;
        ++committed;
    };

    // A failure also ends the drawing. It is noticed when the sheet is committed, so some later
    // sheets may have been drawn by then.
    for (int n = 1; n <= m_total && !failed; ++n) {
        QImage sheet = RenderSheet(n, &r, progress);
        // On a stop the current sheet is given up, but those already handed to the workers still
        // get their names. A write error found meanwhile takes precedence over the stop. If it
        // comes during sheet 4 and nothing fails, the message says 3 sheets.
        if (progress && progress->Stop) {
            while (!tail.Empty())
                commitOldest();
            if (!failed) {
                r.status = TContactSheetResult::Status::Stopped;
                r.Message = QStringLiteral("Stopped after %1 of %2 sheets.").arg(n - 1).arg(m_total);
            }
            return r;
        }
        QString why;
        // Without a staging folder the reason travels with the sheet as its error, so it is
        // reported in page order, after the sheets before it.
        const QString stage = staging.For(m_s.OutputDir.trimmed(), &why);
        const QString name = names[n - 1];
        // The image is moved into the job, so this loop keeps no second hold on its pixels.
        tail.Add([stage, why, n, name, sheet = std::move(sheet)] {
            return stage.isEmpty() ? StagedSheet{QString(), QStringLiteral("No room for a temporary file - ") + why}
                                   : stageSheet(stage, n, name, sheet);
        });
        // Drawing pauses here until the queue has room again, which is what makes MaxInFlight a
        // limit on memory.
        while (tail.Full() && !failed)
            commitOldest();
    }
    // The last sheets are still being encoded when the drawing ends; without this loop they would
    // never get their names.
    while (!tail.Empty())
        commitOldest();
    return r;
}

// ---------------------------------------------------------------------------------------------
// Dialog

TGeneratorColorButton::TGeneratorColorButton(const QString& caption, const QString& iniFile, QWidget* parent)
    : QPushButton(parent)
{
    SetColor(0);
    connect(this, &QPushButton::clicked, this, [this, caption, iniFile] {
        SetColor(PickColor(m_color, caption, iniFile));
    });
}

// Stores the colour and shows it twice, as a small framed swatch and as text.
void TGeneratorColorButton::SetColor(TColor c)
{
    m_color = c;
    const QColor q = ColorText::ToQColor(c);
    QPixmap px(32, 16);
    px.fill(q);
    QPainter p(&px);
    p.setPen(palette().color(QPalette::WindowText));
    // A pen of one pixel draws a rectangle one pixel larger than its size, so 31 x 15 frames the
    // whole 32 x 16 swatch.
    p.drawRect(0, 0, 31, 15);
    p.end();
    setIcon(QIcon(px));
    setIconSize(px.size());
    setText(ColorText::ColorToString(c));
}

// Upright page sizes in pixels at 96 dpi: Legal, 8.5 x 14 inches, gives 816 x 1344. The table is
// built once and shared.
const std::vector<TfrmDLGContactSheet::SizePreset>& TfrmDLGContactSheet::SizePresets()
{
    static const std::vector<SizePreset> presets = {
        {"A0", 3179, 4494}, {"A1", 2245, 3179}, {"A2", 1587, 2245},  {"A3", 1123, 1587},  {"A4", 795, 1123},
        {"A5", 559, 794},   {"A6", 397, 559},   {"Letter", 816, 1054}, {"Legal", 816, 1344}};
    return presets;
}

namespace {
QSpinBox* spin(QWidget* parent, const char* name)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    // Zero can be entered although a sheet or thumbnail size may not be 0; InputsComplete then
    // keeps OK disabled. Stored values outside the range are pulled to its nearest end by
    // setValue.
    s->setRange(0, 65535);
    return s;
}
}

// Builds the file list and the three option pages, and loads the settings at the end, when the
// editors they go into exist.
TfrmDLGContactSheet::TfrmDLGContactSheet(IVistrelServices& services, TBigIniFile& ini, QWidget* parent)
    : QDialog(parent), m_services(services), m_ini(ini)
{
    setObjectName(QStringLiteral("frmDLGContactSheet"));
    setWindowTitle(kTitle);
    resize(1000, 560);

    FileList = new TGeneratorFileList(m_services, this);
    pcOptions = new QTabWidget(this);
    pcOptions->setObjectName(QStringLiteral("pcOptions"));

    // Visual settings.
    auto* visual = new QWidget;
    auto* sheetBox = new QGroupBox(QStringLiteral("Sheet"), visual);
    auto* sheetForm = new QFormLayout(sheetBox);
    seSheetWidth = spin(sheetBox, "seSheetWidth");
    btnSizePreset = new QToolButton(sheetBox);
    btnSizePreset->setObjectName(QStringLiteral("btnSizePreset"));
    btnSizePreset->setText(QStringLiteral("..."));
    auto* popSizePreset = new QMenu(btnSizePreset);
    popSizePreset->setObjectName(QStringLiteral("popSizePreset"));
    // A disabled entry serves as the menu's heading.
    popSizePreset->addAction(QStringLiteral("In 96 dpi"))->setEnabled(false);
    // A preset just fills both boxes, which can be changed afterwards; the settings keep the
    // numbers and not the preset's name.
    for (const SizePreset& sp : SizePresets())
        connect(popSizePreset->addAction(QString::fromLatin1(sp.Name)), &QAction::triggered, this, [this, sp] {
            seSheetWidth->setValue(sp.Width);
            seSheetHeight->setValue(sp.Height);
        });
    connect(btnSizePreset, &QToolButton::clicked, this, [popSizePreset] { popSizePreset->popup(QCursor::pos()); });
    // The widget emits customContextMenuRequested under this policy alone.
    btnSizePreset->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(btnSizePreset, &QWidget::customContextMenuRequested, this,
            [popSizePreset] { popSizePreset->popup(QCursor::pos()); });
    auto* widthRow = new QHBoxLayout;
    widthRow->addWidget(seSheetWidth, 1);
    widthRow->addWidget(btnSizePreset);
    sheetForm->addRow(QStringLiteral("Width : "), widthRow);
    seSheetHeight = spin(sheetBox, "seSheetHeight");
    sheetForm->addRow(QStringLiteral("Height : "), seSheetHeight);
    seSheet_Margin = spin(sheetBox, "seSheet_Margin");
    sheetForm->addRow(QStringLiteral("Margin : "), seSheet_Margin);
    cbSheetBackground = new TGeneratorColorButton(QStringLiteral("Background Color"), m_services.ProgramOptions().ConfigFile, sheetBox);
    cbSheetBackground->setObjectName(QStringLiteral("cbSheetBackground"));
    sheetForm->addRow(QStringLiteral("Background Color : "), cbSheetBackground);

    auto* cellBox = new QGroupBox(QStringLiteral("Thumbnail/Cell : "), visual);
    auto* cellForm = new QFormLayout(cellBox);
    seThumbWidth = spin(cellBox, "seThumbWidth");
    cellForm->addRow(QStringLiteral("Width : "), seThumbWidth);
    seThumbHeight = spin(cellBox, "seThumbHeight");
    cellForm->addRow(QStringLiteral("Height : "), seThumbHeight);
    seThumbMargin = spin(cellBox, "seThumbMargin");
    cellForm->addRow(QStringLiteral("Margin : "), seThumbMargin);
    cbThumbBackground = new TGeneratorColorButton(QStringLiteral("Cell Background Color"), m_services.ProgramOptions().ConfigFile, cellBox);
    cbThumbBackground->setObjectName(QStringLiteral("cbThumbBackground"));
    cellForm->addRow(QStringLiteral("Cell Background Color : "), cbThumbBackground);

    auto* textBox = new QGroupBox(QStringLiteral("Text : "), visual);
    auto* textForm = new QFormLayout(textBox);
    cboFont = new QComboBox(textBox);
    cboFont->setObjectName(QStringLiteral("cboFont"));
    // The box is editable for typing ahead, but NoInsert keeps typed names out of the list.
    // InputsComplete depends on this, since it accepts a font by finding it there.
    cboFont->setEditable(true);
    cboFont->setInsertPolicy(QComboBox::NoInsert);
    cboFont->addItems(QFontDatabase::families());
    cboFont->setToolTip(QStringLiteral("Drop down for font list (or start to type)"));
    textForm->addRow(QStringLiteral("Font Face : "), cboFont);
    seFontSize = spin(textBox, "seFontSize");
    textForm->addRow(QStringLiteral("Size : "), seFontSize);
    cbTextColor = new TGeneratorColorButton(QStringLiteral("Text Color"), m_services.ProgramOptions().ConfigFile, textBox);
    cbTextColor->setObjectName(QStringLiteral("cbTextColor"));
    textForm->addRow(QStringLiteral("Text Color : "), cbTextColor);

    auto* visualLayout = new QGridLayout(visual);
    visualLayout->addWidget(sheetBox, 0, 0);
    visualLayout->addWidget(cellBox, 0, 1);
    visualLayout->addWidget(textBox, 1, 0, 1, 2);
    visualLayout->setRowStretch(2, 1);
    pcOptions->addTab(visual, QStringLiteral("Visual &Settings"));

    // Information: header, footer and the caption template.
    auto* information = new QWidget;
    auto* infoForm = new QFormLayout(information);
    // Puts a macro button beside an editor. Line edits and the multi-line box have different calls
    // for their text, so the row works through get and set; the button keeps its own copies of
    // both, as this function has returned by the time it is clicked.
    auto macroRow = [this](QWidget* editor, const char* name, const QString& caption, std::function<QString()> get,
                           std::function<void(const QString&)> set) {
        auto* row = new QHBoxLayout;
        row->addWidget(editor, 1);
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QStringLiteral("{...}"));
        connect(b, &QToolButton::clicked, this, [caption, get, set] { set(ShowRenameMacroEditor(caption, get())); });
        row->addWidget(b, 0, Qt::AlignTop);
        return row;
    };
    txtHeader = new QLineEdit(information);
    txtHeader->setObjectName(QStringLiteral("txtHeader"));
    infoForm->addRow(QStringLiteral("Header Text : "),
                     macroRow(txtHeader, "btnHeaderMacro", QStringLiteral("Header Macro"),
                              [this] { return txtHeader->text(); }, [this](const QString& t) { txtHeader->setText(t); }));
    chkShowHeader = new QCheckBox(QStringLiteral("Show The Header ? "), information);
    chkShowHeader->setObjectName(QStringLiteral("chkShowHeader"));
    infoForm->addRow(QString(), chkShowHeader);
    txtFooter = new QLineEdit(information);
    txtFooter->setObjectName(QStringLiteral("txtFooter"));
    infoForm->addRow(QStringLiteral("Footer Text : "),
                     macroRow(txtFooter, "btnFooterMacro", QStringLiteral("Footer Macro"),
                              [this] { return txtFooter->text(); }, [this](const QString& t) { txtFooter->setText(t); }));
    chkShowFooter = new QCheckBox(QStringLiteral("Show The Footer ? "), information);
    chkShowFooter->setObjectName(QStringLiteral("chkShowFooter"));
    infoForm->addRow(QString(), chkShowFooter);
    memInformation = new QPlainTextEdit(information);
    memInformation->setObjectName(QStringLiteral("memInformation"));
    infoForm->addRow(QStringLiteral("Information Text : "),
                     macroRow(memInformation, "btnInformationMacro", QStringLiteral("Information Macro"),
                              [this] { return memInformation->toPlainText(); },
                              [this](const QString& t) { memInformation->setPlainText(t); }));
    chkShowInformation = new QCheckBox(QStringLiteral("Show Information ? "), information);
    chkShowInformation->setObjectName(QStringLiteral("chkShowInformation"));
    infoForm->addRow(QString(), chkShowInformation);
    pcOptions->addTab(information, QStringLiteral("Information"));

    // Output.
    auto* output = new QWidget;
    auto* outForm = new QFormLayout(output);
    txtFilename = new QLineEdit(output);
    txtFilename->setObjectName(QStringLiteral("txtFilename"));
    outForm->addRow(QStringLiteral("Filename : "), txtFilename);
    deOutput = new QLineEdit(output);
    deOutput->setObjectName(QStringLiteral("deOutput"));
    auto* browse = new QToolButton(output);
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("Click to Browse"));
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString d = m_services.ChooseFolder(QStringLiteral("Select Output Directory"), deOutput->text());
        if (!d.isEmpty())
            deOutput->setText(d);
    });
    auto* outRow = new QHBoxLayout;
    outRow->addWidget(deOutput, 1);
    outRow->addWidget(browse);
    outForm->addRow(QStringLiteral("Output Folder : "), outRow);
    cboType = new QComboBox(output);
    cboType->setObjectName(QStringLiteral("cboType"));
    // The position in this list is the Type stored in the INI file and the index into the
    // extension table. An entry put in the middle would change the meaning of settings already
    // saved.
    cboType->addItems({QStringLiteral("TIFF Image"), QStringLiteral("PNG"), QStringLiteral("JPEG"), QStringLiteral("BMP"),
                       QStringLiteral("WebP"), QStringLiteral("AVIF")});
    outForm->addRow(QStringLiteral("Type : "), cboType);
    pcOptions->addTab(output, QStringLiteral("Output"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(FileList);
    split->addWidget(pcOptions);
    split->setStretchFactor(0, 1);
    split->setSizes({420, 520});
    auto* root = new QVBoxLayout(this);
    root->addWidget(split, 1);
    root->addWidget(buttons);

    tmrUpdate = new QTimer(this);
    tmrUpdate->setObjectName(QStringLiteral("tmrUpdate"));
    tmrUpdate->setInterval(250);
    // One poll covers all the editors, in place of a change signal from each; OK may lag behind an
    // edit by up to about 250 ms.
    connect(tmrUpdate, &QTimer::timeout, this, [this] { btnOK->setEnabled(InputsComplete()); });
    tmrUpdate->start();

    pcOptions->setCurrentIndex(0);
    // OK is set right after loading, so that it is correct before the timer's first tick.
    readSettings();
    btnOK->setEnabled(InputsComplete());
}

void TfrmDLGContactSheet::AddFile(const QString& path) { FileList->AddFile(path); }
bool TfrmDLGContactSheet::IsListed(const QString& path) const { return FileList->IsListed(path); }
QStringList TfrmDLGContactSheet::Files() const { return FileList->Files(); }

// Tells whether OK may be pressed. MatchFixedString ignores case, so "calibri" is accepted when
// "Calibri" is installed. The file list is not looked at: an empty one passes here and is refused
// by Prepare.
bool TfrmDLGContactSheet::InputsComplete() const
{
    return cboFont->findText(cboFont->currentText(), Qt::MatchFixedString) >= 0 && seFontSize->value() != 0
           && seSheetWidth->value() != 0 && seSheetHeight->value() != 0 && seThumbWidth->value() != 0
           && seThumbHeight->value() != 0 && !txtFilename->text().trimmed().isEmpty()
           && !deOutput->text().trimmed().isEmpty();
}

// Collects the values from the editors without checking them. The command calls it after the
// dialog has closed, which works as long as the dialog object exists.
TContactSheetSettings TfrmDLGContactSheet::Settings() const
{
    TContactSheetSettings s;
    s.SheetWidth = seSheetWidth->value();
    s.SheetHeight = seSheetHeight->value();
    s.SheetMargin = seSheet_Margin->value();
    s.SheetBG = cbSheetBackground->Color();
    s.ThumbWidth = seThumbWidth->value();
    s.ThumbHeight = seThumbHeight->value();
    s.ThumbMargin = seThumbMargin->value();
    s.ThumbBG = cbThumbBackground->Color();
    s.FontFace = cboFont->currentText();
    s.FontSize = seFontSize->value();
    s.TextFore = cbTextColor->Color();
    // This colour has no editor; it is carried along from readSettings so that saving keeps the
    // stored value.
    s.TextBG = m_textBG;
    s.Header = txtHeader->text();
    s.ShowHeader = chkShowHeader->isChecked();
    s.Footer = txtFooter->text();
    s.ShowFooter = chkShowFooter->isChecked();
    // An empty box gives a list with one empty line, not an empty list.
    s.Information = memInformation->toPlainText().split(QLatin1Char('\n'));
    s.ShowInformation = chkShowInformation->isChecked();
    s.Filename = txtFilename->text();
    s.OutputDir = deOutput->text();
    s.Type = cboType->currentIndex();
    return s;
}

void TfrmDLGContactSheet::readSettings()
{
    TContactSheetSettings s;
    s.Read(m_ini);
    seSheetWidth->setValue(s.SheetWidth);
    seSheetHeight->setValue(s.SheetHeight);
    seSheet_Margin->setValue(s.SheetMargin);
    cbSheetBackground->SetColor(s.SheetBG);
    seThumbWidth->setValue(s.ThumbWidth);
    seThumbHeight->setValue(s.ThumbHeight);
    seThumbMargin->setValue(s.ThumbMargin);
    cbThumbBackground->SetColor(s.ThumbBG);
    // A face that is not installed here gives way to the desktop's own font.
    const int font = cboFont->findText(s.FontFace, Qt::MatchFixedString);
    // findText answers -1 for an unknown face. If the application's font is not listed either,
    // qMax turns the second -1 into 0, the first entry.
    cboFont->setCurrentIndex(font >= 0 ? font : qMax(0, cboFont->findText(QApplication::font().family())));
    seFontSize->setValue(s.FontSize);
    cbTextColor->SetColor(s.TextFore);
    m_textBG = s.TextBG;
    txtHeader->setText(s.Header);
    chkShowHeader->setChecked(s.ShowHeader);
    txtFooter->setText(s.Footer);
    chkShowFooter->setChecked(s.ShowFooter);
    memInformation->setPlainText(s.Information.join(QLatin1Char('\n')));
    chkShowInformation->setChecked(s.ShowInformation);
    txtFilename->setText(s.Filename);
    deOutput->setText(s.OutputDir);
    // A stored number that matches no entry selects PNG, the same choice as for a missing one.
    cboType->setCurrentIndex(s.Type >= 0 && s.Type < cboType->count() ? s.Type : 1);
}

// A failed save is reported but does not hold the dialog open, because done() carries on
// regardless.
void TfrmDLGContactSheet::writeSettings()
{
    Settings().Write(m_ini);
    if (!m_ini.UpdateFile())
        m_services.WarnTitled(QStringLiteral("Vistrel"), QStringLiteral("The settings could not be saved."));
}

// accept() and reject() both end here, which makes it the one place to stop the timer and store
// the values.
void TfrmDLGContactSheet::done(int result)
{
    // The last values are kept whether the dialog ends with OK or Cancel.
    tmrUpdate->stop();
    writeSettings();
    QDialog::done(result);
}

// ---------------------------------------------------------------------------------------------
// Command

void actGenerateContactSheetExecute(IVistrelServices& w)
{
    // Declared before the dialog so that it outlives it: the dialog writes its values through this
    // INI object when it closes.
    TSettingsFile iniStore(w.ProgramOptions().ConfigFile);
    TBigIniFile& ini = iniStore.Ini();
    TfrmDLGContactSheet dlg(w, ini, w.ParentWidget());
    QStringList files = w.ActivePageSelection();
    // With nothing selected, the page's current item is offered instead.
    if (files.isEmpty())
        files << w.ActivePageItem();
    for (const QString& f : std::as_const(files))
        dlg.AddFile(f);
    if (dlg.exec() != QDialog::Accepted)
        return;

    // Settings and files are copied out of the dialog, which ends with this function. The job is
    // held by a shared pointer, since the functions handed on below keep using it.
    const TContactSheetSettings settings = dlg.Settings();
    auto job = std::make_shared<TContactSheetJob>(settings, dlg.Files());
    w.ShowStatus(QStringLiteral("Reading the image files..."));
    // Prepare comes before the question about replacing files, because the sheet names depend on
    // the number of readable images.
    if (!job->Prepare()) {
        w.WarnTitled(kTitle, job->Result().Message);
        w.ShowStatus(QStringLiteral("No contact sheet was written"));
        return;
    }
    const QStringList existing = job->ExistingOutputs();
    if (!existing.isEmpty()) {
        QString names;
        // Five names are shown at most; with 7 existing files the list ends in "...", while the
        // count in the question stays complete.
        for (int i = 0; i < qMin(5, int(existing.size())); ++i)
            names += QStringLiteral("\n") + QFileInfo(existing[i]).fileName();
        if (existing.size() > 5)
            names += QStringLiteral("\n...");
        // An answer other than 6 ends the command with nothing written.
        if (w.Ask(QStringLiteral("[") + IntToStrThousands(existing.size())
                              + QStringLiteral("] file(s) in the output folder will be replaced (the old files go to the "
                                               "trash):")
                              + names + QStringLiteral("\n\nOkay to continue?"))
            != 6) {
            w.ShowStatus(QStringLiteral("No contact sheet was written"));
            return;
        }
    }

    // Links the two functions below: the first stores what Run returns, the second reads it and so
    // has to run after the first.
    auto result = std::make_shared<TContactSheetResult>();
    const QString outputDir = settings.OutputDir;
    // Run gets true because replacing has been agreed to above, or there was nothing to replace.
    // The closing function holds w by reference, so the services must outlive the job.
    StartGeneratorJob(
        w, QStringLiteral("Drawing %1 contact sheet(s)...").arg(job->SheetTotal()),
        [job, result](TContactSheetProgress& progress) { *result = job->Run(true, &progress); },
        [&w, result, outputDir] {
            const TContactSheetResult& r = *result;
            QString summary = QStringLiteral("Contact sheets: %1 written").arg(r.Written.size());
            if (!r.Missing.isEmpty())
                summary += QStringLiteral(", %1 missing file(s) skipped").arg(r.Missing.size());
            if (!r.Unreadable.isEmpty())
                summary += QStringLiteral(", %1 unreadable file(s) skipped").arg(r.Unreadable.size());
            // A stop is mentioned in the status line alone, whereas a write error also gets a
            // message box.
            if (r.status == TContactSheetResult::Status::Stopped)
                summary += QStringLiteral(" - ") + r.Message;
            w.ShowStatus(summary);
            if (r.status == TContactSheetResult::Status::WriteError)
                w.WarnTitled(kTitle, r.Message);
            if (!r.Unreadable.isEmpty()) {
                // The box lists the first 20 files and then "..."; the status line has given the
                // full count.
                QStringList shown = r.Unreadable.mid(0, 20);
                if (r.Unreadable.size() > 20)
                    shown << QStringLiteral("...");
                w.InformTitled(kTitle, QStringLiteral("These files could not be read as images and were skipped:\n")
                                                      + shown.join(QLatin1Char('\n')));
            }
            // Asked after a stop or a write error too, provided at least one sheet was written.
            if (!r.Written.isEmpty() && w.Ask(QStringLiteral("Open output in directory browser?")) == 6)
                w.OpenPath(AddTrailingBackslash(outputDir.trimmed()));
        });
}

// Puts the command into the hook of the tools commands; it has to run before that hook is called.
void RegisterContactSheetGenerator()
{
    TToolsCommands::ContactSheetGenerator = [](IVistrelServices& w) { actGenerateContactSheetExecute(w); };
}
