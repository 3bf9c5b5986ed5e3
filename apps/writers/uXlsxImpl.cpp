// .xlsx workbooks with libxlsxwriter: every cell a text cell of the first sheet.
#include <xlsxwriter.h>

#include "uWriterImpl.h"

XlsxStatus WriteXlsxImpl(const QByteArray& fileName, const QByteArray& tempDir, const std::vector<QStringList>& rows,
                         int columns, QString& error)
{
    // The table is refused before a file is created. columns is used for this test alone; a row
    // longer than it is still written, and a cell past the sheet's edge fails in
    // worksheet_write_string.
    if (rows.size() > size_t(LXW_ROW_MAX) || columns > LXW_COL_MAX) {
        error = QStringLiteral("The table is larger than a worksheet can hold.");
        return XlsxStatus::TooLarge;
    }
    lxw_workbook_options options = {};
    // In this mode libxlsxwriter flushes a row once a later one is started, so cells must arrive
    // in ascending row order, as the loop below delivers them.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tempDir.constData());
    lxw_workbook* book = workbook_new_opt(fileName.constData(), &options);
    if (!book) {
        error = QStringLiteral("Unable to create the workbook.");
        return XlsxStatus::Failed;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    QString problem;
    for (size_t r = 0; r < rows.size() && problem.isEmpty(); ++r) {
        const QStringList& row = rows[r];
        for (int c = 0; c < row.size(); ++c) {
            if (row[c].isEmpty())
                continue;
            const QByteArray utf8 = row[c].toUtf8();
            const lxw_error e = worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), utf8.constData(), nullptr);
            if (e != LXW_NO_ERROR) {
                problem = QStringLiteral("Row %1, column %2: %3").arg(r + 1).arg(c + 1).arg(QString::fromUtf8(lxw_strerror(e)));
                break;
            }
        }
    }
    // Closing also frees the book, so it runs after a cell error too, and a file may then exist
    // although TooLarge is returned. The cell's message wins over one from closing.
    const lxw_error closed = workbook_close(book);
    if (!problem.isEmpty()) {
        error = problem;
        return XlsxStatus::TooLarge;
    }
    if (closed != LXW_NO_ERROR) {
        error = QString::fromUtf8(lxw_strerror(closed));
        return XlsxStatus::Failed;
    }
    return XlsxStatus::Ok;
}
