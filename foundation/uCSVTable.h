#pragma once
// Comma-separated tables as files: reading and writing CSV text (RFC 4180 in both directions:
// fields in double quotes may hold commas, doubled quotes and line breaks; CRLF or LF line
// ends), loading and saving files, and exporting a table as an .xlsx workbook. Cells are text
// throughout: nothing is evaluated, a cell starting with "=" stays that text.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "uAtomicWrite.h"

struct TCSVTable {
    // Every row holds exactly Columns cells (short rows are widened with empty cells).
    std::vector<QStringList> Rows;
    int Columns = 0;
    // The text was not UTF-8 and was read byte for byte as Latin-1; saving writes it back so
    // unless a cell holds a character Latin-1 cannot hold.
    bool Latin1 = false;

    int RowCount() const { return int(Rows.size()); }
    // Pads every row to the widest one.
    void Widen();
};

// Parses CSV text. A field may start with blanks before an opening quote (they are dropped);
// otherwise blanks belong to the field. A final line end does not make an extra row.
TCSVTable ParseCSVText(QStringView text);
// The table as CSV text, one CRLF-ended line per row: a field holding a comma, a quote, a line
// break or surrounding blanks is quoted (inner quotes doubled); others are written as they stand.
QString CSVText(const TCSVTable& table);
// Decodes file bytes: UTF-8 (a byte-order mark is dropped) when valid, else Latin-1.
QString DecodeCSVBytes(const QByteArray& bytes, bool* latin1 = nullptr);

enum class CSVStatus { Ok, Missing, ReadFailed, WriteFailed, TooLarge };
struct CSVResult {
    CSVStatus Status = CSVStatus::Ok;
    QString Message;
    bool Ok() const { return Status == CSVStatus::Ok; }
};

struct CSVLoadResult : CSVResult {
    TCSVTable Table;
};

// Reads and parses a whole file; safe on any thread.
CSVLoadResult LoadCSVFile(const QString& path);
// Writes the table atomically (an old file is replaced only once the new one is complete).
CSVResult SaveCSVFile(const QString& path, const TCSVTable& table);
// Writes the table as the first sheet of an .xlsx workbook, every cell a text cell; written
// atomically like a CSV save.
CSVResult ExportXlsxFile(const QString& path, const TCSVTable& table);
