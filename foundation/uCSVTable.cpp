/*
 * Converts between CSV text and a table of string rows, and moves such tables to and from disk.
 * Loading runs bytes through decoding, then parsing, then padding to a rectangle, and remembers in
 * the table whether the bytes had to be read as Latin-1. Saving turns the table back into text and
 * uses that flag to choose the encoding. The xlsx export hands the rows to a separate writer
 * module. Both outputs reach their target path through the atomic writer, and failures come back
 * as a status with a message.
 */
#include "uCSVTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include "uWriterModule.h"

// Columns only grows here: it starts as the lower bound, so rows of 1 and 3 cells with Columns at
// 0 both end with 3 cells, while Columns at 5 pads both to 5.
void TCSVTable::Widen()
{
    int widest = Columns;
    for (const QStringList& r : Rows)
        widest = std::max(widest, int(r.size()));
    Columns = widest;
    for (QStringList& r : Rows)
        while (r.size() < widest)
            r.append(QString());
}

// Each pass of the outer loop builds one row and each pass of the inner loop one field. Empty text
// gives no rows, and a line break at the very end adds none, but a blank line becomes a row with
// one empty field.
TCSVTable ParseCSVText(QStringView text)
{
    TCSVTable t;
    const qsizetype n = text.size();
    const QChar* s = text.data();
    qsizetype i = 0;
    auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    auto isBreak = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    while (i < n) {
        QStringList row;
        for (;;) {
            QString field;
            // Looks ahead without moving i, so blanks before an opening quote are dropped while
            // blanks before an unquoted value stay part of it.
            qsizetype j = i;
            while (j < n && isBlank(s[j]))
                ++j;
            if (j < n && s[j] == QLatin1Char('"')) {
                i = j + 1;
                for (;;) {
                    qsizetype q = i;
                    // Only a quote stops this scan, so commas and line breaks inside quotes are
                    // plain text.
                    while (q < n && s[q] != QLatin1Char('"'))
                        ++q;
                    field.append(s + i, q - i);
                    if (q >= n) {  // no closing quote: the field runs to the end of the text
                        i = n;
                        break;
                    }
                    // A doubled quote stands for one quote and the field goes on: "a""b" is
                    // collected as a, then a quote, then b.
                    if (q + 1 < n && s[q + 1] == QLatin1Char('"')) {
                        field.append(QLatin1Char('"'));
                        i = q + 2;
                        continue;
                    }
                    i = q + 1;
                    break;
                }
                // Text after the closing quote (not valid CSV) is kept with the field.
                const qsizetype start = i;
                while (i < n && s[i] != QLatin1Char(',') && !isBreak(s[i]))
                    ++i;
                field.append(s + start, i - start);
            } else {
                const qsizetype start = i;
                while (i < n && s[i] != QLatin1Char(',') && !isBreak(s[i]))
                    ++i;
                field = QString(s + start, i - start);
            }
            row.append(field);
            if (i < n && s[i] == QLatin1Char(',')) {
                ++i;
                if (i >= n) {  // a comma at the very end gives one more, empty field
                    row.append(QString());
                    break;
                }
                continue;
            }
            // Two separate tests let CR LF, a lone CR and a lone LF each end one row.
            if (i < n && s[i] == QLatin1Char('\r'))
                ++i;
            if (i < n && s[i] == QLatin1Char('\n'))
                ++i;
            break;
        }
        t.Rows.push_back(std::move(row));
    }
    t.Widen();
    return t;
}

namespace {
bool needsQuotes(const QString& f)
{
    if (f.isEmpty())
        return false;
    for (QChar c : f)
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return true;
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    return blank(f.front()) || blank(f.back());
}
}  // namespace

// Columns decides how many cells a row gets, so a shorter row is filled up with empty ones.
QString CSVText(const TCSVTable& table)
{
    QString out;
    for (const QStringList& row : table.Rows) {
        for (int c = 0; c < table.Columns; ++c) {
            if (c > 0)
                out += QLatin1Char(',');
            const QString f = c < row.size() ? row[c] : QString();
            if (needsQuotes(f)) {
                out += QLatin1Char('"');
                // The quotes are doubled in a copy because replace() edits in place: 5" x is
                // written as "5"" x".
                out += QString(f).replace(QLatin1Char('"'), QLatin1String("\"\""));
                out += QLatin1Char('"');
            } else {
                out += f;
            }
        }
        out += QLatin1String("\r\n");
    }
    return out;
}

QString DecodeCSVBytes(const QByteArray& bytes, bool* latin1)
{
    // Stateless makes a sequence cut off at the end of the bytes count as an error instead of
    // being held for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // Must follow the assignment to text, since decode() converts only when its result becomes a
    // string.
    const bool bad = utf8.hasError();
    if (latin1)
        *latin1 = bad;
    // Latin-1 maps each byte to one character, so this fallback cannot fail.
    if (bad)
        return QString::fromLatin1(bytes);
    // A mark left in front would join the first cell and hide its opening quote from the parser.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

namespace {
CSVResult fail(CSVStatus status, const QString& message)
{
    CSVResult r;
    r.Status = status;
    r.Message = message;
    return r;
}

CSVResult fromWrite(const WriteResult& w)
{
    if (w.ok())
        return {};
    return fail(CSVStatus::WriteFailed, w.message);
}
}  // namespace

CSVLoadResult LoadCSVFile(const QString& path)
{
    CSVLoadResult r;
    if (!QFileInfo(path).isFile()) {
        r.Status = CSVStatus::Missing;
        r.Message = QStringLiteral("That file cannot be loaded, it doesn't exist!");
        return r;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.Status = CSVStatus::ReadFailed;
        r.Message = QStringLiteral("Unable to read [") + path + QStringLiteral("]: ") + f.errorString();
        return r;
    }
    const QByteArray bytes = f.readAll();
    // readAll() reports no failure itself, so a partial read shows only here.
    if (f.error() != QFileDevice::NoError) {
        r.Status = CSVStatus::ReadFailed;
        r.Message = QStringLiteral("Unable to read [") + path + QStringLiteral("]: ") + f.errorString();
        return r;
    }
    bool latin1 = false;
    const QString text = DecodeCSVBytes(bytes, &latin1);
    r.Table = ParseCSVText(text);
    r.Table.Latin1 = latin1;
    return r;
}

CSVResult SaveCSVFile(const QString& path, const TCSVTable& table)
{
    const QString text = CSVText(table);
    // Latin-1 is kept only while each character fits one byte; a single € (U+20AC) turns the whole
    // file into UTF-8.
    bool fitsLatin1 = table.Latin1;
    if (fitsLatin1)
        for (QChar c : text)
            if (c.unicode() > 0xFF) {
                fitsLatin1 = false;
                break;
            }
    return fromWrite(WriteFileAtomic(path, fitsLatin1 ? text.toLatin1() : text.toUtf8()));
}

CSVResult ExportXlsxFile(const QString& path, const TCSVTable& table)
{
    const TWriterModuleApi* writer = WriterModule();
    if (!writer)
        return fail(CSVStatus::WriteFailed, WriterModuleMissingText());
    // The workbook is built in a private folder, then moved into place through the atomic writer.
    QTemporaryDir work;
    if (!work.isValid())
        return fail(CSVStatus::WriteFailed, QStringLiteral("Unable to create a temporary folder: ") + work.errorString());
    const QByteArray tempName = QFile::encodeName(work.filePath(QStringLiteral("book.xlsx")));
    QString error;
    switch (writer->WriteXlsx(tempName, QFile::encodeName(work.path()), table.Rows, table.Columns, error)) {
    case XlsxStatus::TooLarge:
        return fail(CSVStatus::TooLarge, error);
    case XlsxStatus::Failed:
        return fail(CSVStatus::WriteFailed, error);
    case XlsxStatus::Ok:
        break;
    }
    // Declared after the temporary folder, so the file is closed before the folder is removed on
    // return.
    QFile built(QFile::decodeName(tempName));
    if (!built.open(QIODevice::ReadOnly))
        return fail(CSVStatus::WriteFailed, built.errorString());
    return fromWrite(WriteFileAtomic(path, built.readAll()));
}
