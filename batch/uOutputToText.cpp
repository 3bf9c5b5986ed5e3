/*
 * Writes a text file with one entry per listed file, made by expanding a mask of macro tokens,
 * between optional header and footer lines. LoadOutputReport and SaveOutputReport keep the header,
 * footer, mask and trim option in an ini file, and RunOutputToText applies such a report to a file
 * list. The output is gathered in memory and written in one step at the end, so a stopped run does
 * not touch the output file. A listed file that cannot be read is noted as a problem but still
 * gets its entry.
 */
#include "uOutputToText.h"

#include "foundation/uAtomicWrite.h"
#include "foundation/uBigIni.h"
#include "foundation/uImageProperties.h"

#include <QFile>
#include <QFileInfo>

namespace {
const QString kHeader = QStringLiteral("Header");
const QString kFooter = QStringLiteral("Footer");
const QString kMask = QStringLiteral("Mask");
const QString kOptions = QStringLiteral("Options");
const QString kTrim = QStringLiteral("Trim");
const QString kCrLf = QStringLiteral("\r\n");

bool isBlank(const QStringList& lines)
{
    for (const QString& l : lines)
        if (!l.trimmed().isEmpty())
            return false;
    return true;
}

// Header and footer lines carry no file: date and time tokens work, file tokens come out
// empty or zero and the index is -1.
void appendFrame(QStringList& out, const QStringList& lines, const TMacroEnvironment& env)
{
    // Lines that are all blank count as no frame at all, while a blank line among filled ones is
    // kept.
    if (isBlank(lines))
        return;
    for (const QString& l : lines)
        out << ExpandRenameMask(l, QString(), QString(), -1, env);
}

// Why a listed file gives no real values, or empty when it reads fine.
QString problemOf(const QString& path, bool wantsDimensions)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return QStringLiteral("Missing file [") + path + QLatin1Char(']');
    // A folder passes the existence test above, so it needs its own message.
    if (!fi.isFile())
        return QStringLiteral("Not a file [") + path + QLatin1Char(']');
    // Opened only to learn whether it can be read; nothing is read from it here.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("Could not read [") + path + QStringLiteral("] - ") + f.errorString();
    f.close();
    // Image properties are read only when the mask uses them, so a list of other files is not
    // reported as unreadable images.
    if (wantsDimensions) {
        FImageProperty prop;
        if (!GetImageProperties(path, prop, PropDimensions) || prop.Width <= 0 || prop.Height <= 0)
            return QStringLiteral("Could not read the image [") + path + QLatin1Char(']');
    }
    return QString();
}
}

bool LoadOutputReport(const QString& path, TOutputReport& report, QString* error)
{
    TBigIniFile ini(path);
    if (ini.LoadFailed()) {
        if (error)
            *error = ini.LastError();
        return false;
    }
    // Reset only after a successful load, so on failure the caller's report stays as it was.
    report = TOutputReport();
    ini.ReadNumberedList(kHeader, report.Header);
    ini.ReadNumberedList(kFooter, report.Footer);
    ini.ReadNumberedList(kMask, report.Mask);
    report.Trim = ini.ReadBool(kOptions, kTrim, false);
    return true;
}

bool SaveOutputReport(const QString& path, const TOutputReport& report, QString* error)
{
    // Built without a path, so nothing from an existing file is merged in; the old content is
    // replaced whole.
    TBigIniFile ini;
    ini.WriteNumberedList(kHeader, report.Header);
    ini.WriteNumberedList(kFooter, report.Footer);
    ini.WriteNumberedList(kMask, report.Mask);
    ini.WriteBool(kOptions, kTrim, report.Trim);
    const QByteArray bytes = ini.ToBytes();
    const WriteResult w = WriteFileAtomic(path, bytes);
    if (!w && error)
        *error = w.message;
    return w.ok();
}

QString OutputMaskText(const TOutputReport& report)
{
    if (report.Mask.isEmpty())
        return QString();
    // The last line gets a line break too: the lines a and b give "a\r\nb\r\n", which trimming
    // turns into "a\r\nb".
    const QString text = report.Mask.join(kCrLf) + kCrLf;
    if (!report.Trim)
        return text;
    // Blanks and line breaks only; other characters at the ends stay.
    qsizetype b = 0, e = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'); };
    while (b < e && blank(text.at(b)))
        ++b;
    // Stopping at b keeps the range valid when the text is all blanks; the result is then empty.
    while (e > b && blank(text.at(e - 1)))
        --e;
    return text.mid(b, e - b);
}

TOutputToTextResult RunOutputToText(const TOutputReport& report, const QStringList& files, const QString& outFile,
    bool mayReplace, const std::atomic_bool& stop, const TOutputToTextCallbacks& cb, const TMacroEnvironment& env)
{
    TOutputToTextResult r;
    if (outFile.isEmpty()) {
        r.Error = QStringLiteral("No output file name");
        return r;
    }
    if (QFileInfo::exists(outFile) && !mayReplace) {
        r.Error = QStringLiteral("The output file exists and was not replaced [") + outFile + QLatin1Char(']');
        return r;
    }
    QStringList out;
    appendFrame(out, report.Header, env);
    const QString mask = OutputMaskText(report);
    const QString lowerMask = mask.toLower();
    // Searched in the lower-case copy, so the tokens are found however they are typed.
    const bool wantsDimensions = lowerMask.contains(QLatin1String("#width")) || lowerMask.contains(QLatin1String("#height"));
    const int count = int(files.size());
    for (int i = 0; i < count; ++i) {
        // Tested before each file. A stopped result keeps the entries counted and the problems
        // noted so far, with Written still false.
        if (stop.load()) {
            r.Stopped = true;
            return r;
        }
        const QString& path = files.at(i);
        // Called before the file is handled, with an index from 0, so the last call reports count
        // - 1.
        if (cb.Progress)
            cb.Progress(i, count, path);
        const QString problem = problemOf(path, wantsDimensions);
        if (!problem.isEmpty())
            r.Problems << problem;
        // The mask's own line breaks are written as CR LF like the rest of the file.
        QString entry = ExpandRenameMask(mask, path, QFileInfo(path).fileName(), i, env);
        // Pairs are first reduced to a single line feed and then expanded; expanding directly
        // would turn an existing CR LF into CR CR LF.
        entry.replace(kCrLf, QStringLiteral("\n")).replace(QLatin1Char('\n'), kCrLf);
        out << entry;
        ++r.Entries;
    }
    // Catches a stop requested during the last file; after this point the run goes on to the
    // write.
    if (stop.load()) {
        r.Stopped = true;
        return r;
    }
    appendFrame(out, report.Footer, env);

    QByteArray bytes;
    // Each element gets its own line break here, so an entry that still ends with one is followed
    // by an empty line.
    for (const QString& l : std::as_const(out))
        bytes += l.toUtf8() + "\r\n";
    if (const WriteResult w = WriteFileAtomic(outFile, bytes); !w) {
        r.Error = QStringLiteral("Could not write [") + outFile + QStringLiteral("] - ") + w.message;
        return r;
    }
    r.Written = true;
    return r;
}
