/*
 * Tests reading and writing CSV text, exporting it as a workbook, and the viewer window that puts
 * a grid on top. The table tests call the parse, load, save and export functions directly and
 * compare cells or raw bytes. The viewer tests pass in a host that answers questions and file
 * pickers from prepared values, so nothing waits for a user. Loading runs in the background, so
 * those tests must wait for it to end before they look at the model.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QFile>
#include <QSignalSpy>
#include <QTableView>
#include <archive.h>
#include <archive_entry.h>

#include "TestUtil.h"
#include "uCSVTable.h"
#include "uDLGCSVViewer.h"
#include "uHost.h"

namespace {
TCSVTable table(std::vector<QStringList> rows)
{
    TCSVTable t;
    t.Rows = std::move(rows);
    // Rows are assigned directly, so Widen has to follow: it sets Columns to the longest row and
    // pads the shorter ones with empty fields.
    t.Widen();
    return t;
}

// The entries of a zip archive by name.
QMap<QString, QByteArray> unzip(const QString& path)
{
    QMap<QString, QByteArray> out;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    // On failure an empty map is returned, which callers see as a missing entry. The reader is
    // freed on this path too.
    if (archive_read_open_filename(a, QFile::encodeName(path).constData(), 16384) != ARCHIVE_OK) {
        archive_read_free(a);
        return out;
    }
    archive_entry* e = nullptr;
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
        QByteArray data;
        char buf[8192];
        la_ssize_t n;
        // Data comes in pieces of up to 8192 bytes. Zero is the end of the entry and a negative
        // value an error; both end the loop.
        while ((n = archive_read_data(a, buf, sizeof buf)) > 0)
            data.append(buf, n);
        out.insert(QString::fromUtf8(archive_entry_pathname(e)), data);
    }
    archive_read_free(a);
    return out;
}

// A host that records its messages and answers pickers from a queue.
class RecordingHost : public TDefaultHost {
public:
    QStringList Warnings, Questions;
    QStringList SaveAnswers;
    // The tests below use 7 for an answer that leaves things alone and 6 for one that goes ahead.
    int AskAnswer = 7;
    void Warn(const QString& text) override { Warnings << text; }
    TAnswer Ask(const QString& q) override
    {
        Questions << q;
        return AskAnswer;
    }
    QString ChooseSaveFile(const QString&, const QString&, const QString&, bool, const QString&) override
    {
        // Once the queue is used up the answer is an empty name.
        return SaveAnswers.isEmpty() ? QString() : SaveAnswers.takeFirst();
    }
    // Returns at once without showing the dialog, so a test cannot hang on it.
    int ExecDialog(QDialog&) override { return 0; }
};

bool waitLoaded(TfrmDLGCSVViewer& dlg)
{
    // A load that has already ended will not send its signal again, and waiting for it would use
    // up the full ten seconds.
    if (!dlg.Loading())
        return true;
    QSignalSpy spy(&dlg, &TfrmDLGCSVViewer::loadFinished);
    return spy.wait(10000);
}
}  // namespace

TEST(CSVTable, ParsesQuotedFieldsLineBreaksAndRaggedRows)
{
    // Mixes both kinds of line end. There are six line breaks but five rows, because the one
    // inside quotes belongs to its field.
    const QString text = QStringLiteral(
        "name,note,amount\r\n"
        "\"Smith, J\",\"said \"\"hi\"\"\",=1+1\r\n"
        "two lines,\"first\nsecond\",\n"
        "  lead,  \"quoted after blanks\"\n"
        "a,b,c,d,e\n");
    const TCSVTable t = ParseCSVText(text);
    ASSERT_EQ(t.RowCount(), 5);
    EXPECT_EQ(t.Columns, 5);  // the ragged row widens every row
    EXPECT_EQ(t.Rows[0], (QStringList{"name", "note", "amount", "", ""}));
    EXPECT_EQ(t.Rows[1], (QStringList{"Smith, J", "said \"hi\"", "=1+1", "", ""}));
    EXPECT_EQ(t.Rows[2], (QStringList{"two lines", "first\nsecond", "", "", ""}));  // trailing comma: empty field
    // Blanks before an opening quote are dropped, while blanks before plain text are part of the
    // field.
    EXPECT_EQ(t.Rows[3], (QStringList{"  lead", "quoted after blanks", "", "", ""}));
    EXPECT_EQ(t.Rows[4], (QStringList{"a", "b", "c", "d", "e"}));
    // No final line end, and an empty line in the middle, are rows as they stand.
    EXPECT_EQ(ParseCSVText(u"x\n\ny").RowCount(), 3);
    // A final line end closes the last row and does not start another, whereas the empty line in
    // the case above counts as a row.
    EXPECT_EQ(ParseCSVText(u"x\r\n").RowCount(), 1);
    EXPECT_EQ(ParseCSVText(u"").RowCount(), 0);
}

TEST(CSVTable, AwkwardFieldsSurviveAFileRoundTrip)
{
    const TCSVTable t = table({
        {"quote \" inside", "comma, inside", "line\r\nbreak", "  leading blanks", "=1+1", ""},
        {"plain", "", "x"},  // ragged: written with six fields
        {"", "", "", "", "", "last"},
    });
    const QString dir = TestUtil::freshDir();
    const QString file = dir + QStringLiteral("/t.csv");
    ASSERT_TRUE(SaveCSVFile(file, t).Ok());
    const QByteArray written = TestUtil::readFile(file);
    // A quote inside a field is doubled, and a field with a quote or comma is put in quotes.
    EXPECT_TRUE(written.contains("\"quote \"\" inside\",\"comma, inside\""));
    // A leading "=" needs no quotes, and the empty last field shows only as the comma before the
    // line end.
    EXPECT_TRUE(written.contains(",=1+1,\r\n"));
    EXPECT_TRUE(written.contains("plain,,x,,,\r\n"));
    const CSVLoadResult back = LoadCSVFile(file);
    ASSERT_TRUE(back.Ok());
    // Equal only because table() already padded its rows to six fields, as the saved file has
    // them.
    EXPECT_EQ(back.Table.Rows, t.Rows);
    EXPECT_EQ(back.Table.Columns, 6);
    // Plain files come back byte for byte.
    const QByteArray plain = "a,b,c\r\n1,2,3\r\n";
    TestUtil::writeFile(file, plain);
    const CSVLoadResult p = LoadCSVFile(file);
    // Saved from the loaded table, so a needless quote or a changed line end would show.
    ASSERT_TRUE(SaveCSVFile(file, p.Table).Ok());
    EXPECT_EQ(TestUtil::readFile(file), plain);
}

TEST(CSVTable, NonUtf8BytesRoundTripAndMissingFilesAreReported)
{
    const QString dir = TestUtil::freshDir();
    const QString file = dir + QStringLiteral("/latin.csv");
    // 0xE9 followed by a comma is not valid UTF-8, so the file is read as Latin-1, where each byte
    // is one character.
    const QByteArray bytes = "caf\xe9,na\xefve\r\n\xff\xfe,x\r\n";
    TestUtil::writeFile(file, bytes);
    const CSVLoadResult r = LoadCSVFile(file);
    ASSERT_TRUE(r.Ok());
    EXPECT_TRUE(r.Table.Latin1);
    EXPECT_EQ(r.Table.Rows[0][0], QStringLiteral("caf\u00e9"));
    // The table carries its Latin1 flag into the save. Written as UTF-8, the single byte E9 would
    // become C3 A9.
    ASSERT_TRUE(SaveCSVFile(file, r.Table).Ok());
    EXPECT_EQ(TestUtil::readFile(file), bytes);
    // UTF-8 with a byte-order mark: the mark is not part of the first cell.
    TestUtil::writeFile(file, "\xef\xbb\xbf\xe2\x82\xac,b\r\n");
    EXPECT_EQ(LoadCSVFile(file).Table.Rows[0][0], QStringLiteral("\u20ac"));

    const CSVLoadResult missing = LoadCSVFile(dir + QStringLiteral("/none.csv"));
    // A missing file has its own status, apart from other failures.
    EXPECT_EQ(missing.Status, CSVStatus::Missing);
    EXPECT_EQ(missing.Message, QStringLiteral("That file cannot be loaded, it doesn't exist!"));
}

TEST(CSVTable, ExportedWorkbookHoldsEveryCellAsText)
{
    const TCSVTable t = table({{"=1+1", "12", "a,b"}, {"say \"x\"", "", "<tag>&"}});
    const QString file = TestUtil::freshDir() + QStringLiteral("/book.xlsx");
    ASSERT_TRUE(ExportXlsxFile(file, t).Ok());
    const auto entries = unzip(file);
    ASSERT_TRUE(entries.contains(QStringLiteral("xl/worksheets/sheet1.xml"))) << entries.keys().join(',').toStdString();
    const QByteArray sheet = entries.value(QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_FALSE(sheet.contains("<f>")) << "a formula was written";
    // Every written cell is a text cell (inline or shared string), none a number.
    const int cells = int(sheet.count("<c r="));
    // The table has six cells, but the empty one is not written.
    EXPECT_EQ(cells, 5);
    // Text may sit in the cell itself or in the shared string table, and both count. "12" must be
    // text too, or a spreadsheet would treat it as a number.
    EXPECT_EQ(int(sheet.count("t=\"inlineStr\"")) + int(sheet.count("t=\"s\"")), cells);
    const QByteArray all = sheet + entries.value(QStringLiteral("xl/sharedStrings.xml"));
    // Inside XML text a quote mark may be escaped or left as it is, so both spellings are
    // accepted.
    for (const char* text : {"=1+1", "12", "a,b", "say &quot;x&quot;", "&lt;tag&gt;&amp;"})
        EXPECT_TRUE(all.contains(text) || all.contains(QByteArray(text).replace("&quot;", "\""))) << text;
}

TEST(CSVTable, AFullDiskKeepsTheOldFile)
{
    TestUtil::SmallDisk disk;
    if (!disk.ok())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const QString file = disk.path() + QStringLiteral("/t.csv");
    TestUtil::writeFile(file, "old,file\r\n");
    // Called after the old file is in place, so that file is already stored and only new data has
    // to fit into the 8 KiB.
    disk.leaveFree(8 * 1024);
    TCSVTable big;
    // Each row takes at least 48 bytes with its comma and line end, so 2000 rows need more than
    // 96000 bytes and cannot fit.
    for (int i = 0; i < 2000; ++i)
        big.Rows.push_back({QStringLiteral("row %1").arg(i), QString(40, QLatin1Char('x'))});
    big.Widen();
    const CSVResult r = SaveCSVFile(file, big);
    EXPECT_EQ(r.Status, CSVStatus::WriteFailed);
    EXPECT_EQ(TestUtil::readFile(file), QByteArray("old,file\r\n"));
    const CSVResult x = ExportXlsxFile(disk.path() + QStringLiteral("/t.xlsx"), big);
    EXPECT_FALSE(x.Ok());
    // A failed export must not leave a partial workbook under the final name.
    EXPECT_FALSE(QFile::exists(disk.path() + QStringLiteral("/t.xlsx")));
}

TEST(CSVViewer, LoadsOnAWorkerEditsSavesAndKeepsTheGridOnFailures)
{
    // Declared before the dialog, which is given the host by reference, so that it is destroyed
    // after it.
    RecordingHost host;
    TfrmDLGCSVViewer dlg(host);
    const QString dir = TestUtil::freshDir();
    const QString file = TestUtil::writeFile(dir + QStringLiteral("/a.csv"), "h1,h2\r\n\"x, y\",2\r\n");

    // Reported within the call, so no wait is needed, and the dialog takes on no file name.
    dlg.LoadFromFile(dir + QStringLiteral("/missing.csv"));
    EXPECT_EQ(host.Warnings, QStringList{QStringLiteral("That file cannot be loaded, it doesn't exist!")});
    EXPECT_TRUE(dlg.FileName().isEmpty());

    dlg.LoadFromFile(file);
    ASSERT_TRUE(waitLoaded(dlg));
    EXPECT_EQ(dlg.FileName(), file);
    TCSVTableModel* m = dlg.Model();
    ASSERT_EQ(m->Table().RowCount(), 2);
    EXPECT_EQ(m->data(m->index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("x, y"));
    // Column headers are letters counted from index 0, row headers are numbers starting at 1.
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("B"));
    EXPECT_EQ(m->headerData(0, Qt::Vertical, Qt::DisplayRole).toInt(), 1);
    // Typing into the spare row and column past the end extends the table.
    ASSERT_TRUE(m->setData(m->index(2, 2), QStringLiteral("=SUM(A1)"), Qt::EditRole));
    EXPECT_EQ(m->Table().RowCount(), 3);
    EXPECT_EQ(m->Table().Columns, 3);
    dlg.actFileSaveExecute();
    EXPECT_EQ(TestUtil::readFile(file), QByteArray("h1,h2,\r\n\"x, y\",2,\r\n,,=SUM(A1)\r\n"));

    // A save that cannot be written is reported and the grid keeps its content.
    host.Warnings.clear();
    // The parent folders do not exist, so the write fails. The dialog keeps its old file name, and
    // a later plain save still goes to the file that was loaded.
    EXPECT_FALSE(dlg.SaveToFile(dir + QStringLiteral("/no/such/folder/b.csv")));
    EXPECT_EQ(host.Warnings.size(), 1);
    EXPECT_EQ(m->Table().RowCount(), 3);
    EXPECT_EQ(dlg.FileName(), file);

    // New asks first; No keeps everything.
    host.AskAnswer = 7;
    dlg.actFileNewExecute();
    EXPECT_EQ(m->Table().RowCount(), 3);
    host.AskAnswer = 6;
    dlg.actFileNewExecute();
    EXPECT_EQ(m->Table().RowCount(), 0);
    EXPECT_TRUE(dlg.FileName().isEmpty());

    // Export goes to .xlsx even when the name was typed without it.
    dlg.LoadFromFile(file);
    ASSERT_TRUE(waitLoaded(dlg));
    host.SaveAnswers << dir + QStringLiteral("/out");
    dlg.actFileExportExecute();
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/out.xlsx")));
}

TEST(CSVViewer, TypingIntoACellAndEnterMovesDown)
{
    RecordingHost host;
    TfrmDLGCSVViewer dlg(host);
    dlg.show();
    // The window must be on screen before focus and editing can be relied on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.wsSheet->setFocus();
    dlg.wsSheet->setCurrentIndex(dlg.Model()->index(0, 0));
    dlg.wsSheet->edit(dlg.Model()->index(0, 0));
    // An item view creates its cell editor as a child of the viewport, so it can be found only
    // after edit() has been called.
    auto* editor = dlg.wsSheet->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("z");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate commits from the event loop
    // The table starts empty and cell (0, 0) is its spare cell, so the typed text creates the
    // first row.
    ASSERT_EQ(dlg.Model()->Table().RowCount(), 1);
    EXPECT_EQ(dlg.Model()->Table().Rows.at(0).value(0), QStringLiteral("z"));
    // Row 1 is the new spare row below the one just filled.
    EXPECT_EQ(dlg.wsSheet->currentIndex().row(), 1);
}

TEST(CSVViewer, ColumnNames)
{
    // The names have no zero digit, so Z is followed by AA. One and two letters give 26 + 676 =
    // 702 names, which makes index 701 ZZ and index 702 the first with three letters.
    const std::pair<int, const char*> cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto& [i, name] : cases)
        EXPECT_EQ(SpreadsheetColumnName(i), QString::fromLatin1(name)) << i;
}
