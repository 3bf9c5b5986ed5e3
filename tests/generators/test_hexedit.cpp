// The hex editor tab: what it shows of a file, editing and saving, failures, find and replace.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QMimeData>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>

#include "RawNames.h"
#include "TestServices.h"
#include "foundation/uNativePath.h"
#include "TestUtil.h"
#include "generators/uFrameHex.h"
#include "generators/uHexDocument.h"
#include "generators/uHexSearchForms.h"

namespace {
using TestUtil::readFile;
using TestUtil::writeFile;

// Collects what the tab would have shown in message boxes instead of showing them.
struct HexTabFixture : ::testing::Test {
    TTestServices services;
    QStringList& messages = services.Informations;
    QStringList& warnings = services.Warnings;
    std::function<int(QDialog&)> dialog;
    QString saveAsAnswer;

    void SetUp() override
    {
        services.ExecAnswer = [this](QDialog& d) { return dialog ? dialog(d) : int(TSearchForm::mrCancel); };
        services.SaveFileAnswer = [this](const QString&, const QString&, const QString&) { return saveAsAnswer; };
    }
    QByteArray docBytes(TframeHexEdit& tab)
    {
        return tab.hexEdit->Document().Read(0, tab.hexEdit->Document().Size());
    }
    // Answers the next find or replace dialog with these texts and options.
    void answer(const QString& find, const QString& with, bool hexDigits, int result, bool prompt = false,
                bool entireScope = true)
    {
        dialog = [=](QDialog& d) {
            auto& f = static_cast<TSearchForm&>(d);
            f.cbTextToFind->setEditText(find);
            f.chkHexaSearch->setChecked(hexDigits);
            f.rbEntireScope->setChecked(entireScope);
            f.rbFromCursor->setChecked(!entireScope);
            if (auto* r = qobject_cast<TReplaceForm*>(&d)) {
                r->cbTextToReplace->setEditText(with);
                r->chkPromptOnReplace->setChecked(prompt);
            }
            return result;
        };
    }
};

const QByteArray kSample = QByteArray("Hello, hex!\x00\x01\x7f\x80\xff", 16) + QByteArray("tail");

TEST_F(HexTabFixture, ShowsOffsetDigitsAndTextPerRow)
{
    const QString path = writeFile(TestUtil::freshDir() + "/sample.bin", kSample);
    TframeHexEdit tab(services);
    ASSERT_TRUE(tab.LoadFromFile(path));
    EXPECT_EQ(tab.FileName, path);
    EXPECT_EQ(tab.GetFileName(), path);
    EXPECT_EQ(tab.GetSelectedFiles(), QStringList{path});
    EXPECT_FALSE(tab.Modified());
    EXPECT_EQ(tab.Caption(), "sample.bin");
    EXPECT_EQ(tab.PagePath(), path);
    EXPECT_TRUE(tab.StatusText().endsWith(" : Loaded - (" + path + ")")) << tab.StatusText().toStdString();

    ASSERT_EQ(tab.hexEdit->RowCount(), 2);
    const auto r0 = tab.hexEdit->Row(0);
    EXPECT_EQ(r0.Address, "00000000");
    EXPECT_EQ(r0.Digits, "48 65 6C 6C 6F 2C 20 68 65 78 21 00 01 7F 80 FF");
    EXPECT_EQ(r0.Text, "Hello, hex!.....");
    const auto r1 = tab.hexEdit->Row(1);
    EXPECT_EQ(r1.Address, "00000010");
    EXPECT_EQ(r1.Digits, "74 61 69 6C");
    EXPECT_EQ(r1.Text, "tail");
}

TEST_F(HexTabFixture, RowsFillTheWidthOfTheTab)
{
    QByteArray bytes(4000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i);
    const QString path = TestUtil::writeFile(TestUtil::freshDir() + "/wide.bin", bytes);
    TframeHexEdit tab(services);
    ASSERT_TRUE(tab.LoadFromFile(path));
    tab.show();
    THexEditor* hex = tab.hexEdit;
    const int cw = QFontMetrics(hex->font()).horizontalAdvance(QLatin1Char('0'));
    // Width of a row of n bytes: address and gap, digits with a gap each eight, text.
    const auto rowWidth = [&](int n) { return cw * (8 + 3 + 4 * n + (n - 1) / 8 + 3); };
    struct Case {
        int width;
        bool wide;
    };
    for (const Case c : {Case{1500, true}, Case{900, true}, Case{300, false}}) {
        SCOPED_TRACE(c.width);
        tab.resize(c.width, 400);
        QCoreApplication::processEvents();
        const int n = hex->BytesPerRow();
        EXPECT_EQ(n % 8, 0);
        EXPECT_EQ(hex->Row(0).Text.size(), n);
        EXPECT_EQ(hex->Row(1).Address, QStringLiteral("%1").arg(n, 8, 16, QLatin1Char('0')).toUpper());
        const int room = hex->viewport()->width();
        if (c.wide) {
            // The rows take the width: eight bytes more would not fit.
            EXPECT_GT(n, 16);
            EXPECT_LE(rowWidth(n), room);
            EXPECT_GT(rowWidth(n + 8), room - hex->verticalScrollBar()->width());
        } else {
            EXPECT_EQ(n, 16);  // never fewer: a narrow tab scrolls sideways
        }
        // The caret keys step by the row shown.
        hex->SetCaretOffset(0);
        QTest::keyClick(hex, Qt::Key_Down);
        EXPECT_EQ(hex->CaretOffset(), n);
    }
}

TEST_F(HexTabFixture, EditMarksModifiedAndSaveWritesExactlyTheChangedBytes)
{
    const QString path = writeFile(TestUtil::freshDir() + "/edit.bin", kSample);
    TframeHexEdit tab(services);
    ASSERT_TRUE(tab.LoadFromFile(path));

    // Digits area: overwrite byte 2 with 0xAB; text area: overwrite byte 17 with 'X'.
    tab.hexEdit->SetActiveArea(THexEditor::eaDigits);
    tab.hexEdit->SetCaretOffset(2);
    QTest::keyClicks(tab.hexEdit, "ab");
    EXPECT_TRUE(tab.Modified());
    EXPECT_EQ(tab.Caption(), "edit.bin - *");
    tab.hexEdit->SetActiveArea(THexEditor::eaText);
    tab.hexEdit->SetCaretOffset(17);
    QTest::keyClicks(tab.hexEdit, "X");
    EXPECT_EQ(readFile(path), kSample) << "nothing is written before Save";

    QByteArray expected = kSample;
    expected[2] = char(0xAB);
    expected[17] = 'X';
    EXPECT_EQ(docBytes(tab), expected);
    ASSERT_TRUE(tab.actFileSaveExecute());
    ASSERT_TRUE(TestUtil::waitForJobs());
    EXPECT_EQ(readFile(path), expected);
    EXPECT_FALSE(tab.Modified());
    EXPECT_EQ(tab.Caption(), "edit.bin");
    EXPECT_TRUE(tab.StatusText().endsWith(" : Saved - (" + path + ")"));
    EXPECT_TRUE(warnings.isEmpty());

    // Insert mode grows the file; undo takes the insertion back.
    tab.hexEdit->SetInsertMode(true);
    tab.hexEdit->SetActiveArea(THexEditor::eaText);
    tab.hexEdit->SetCaretOffset(0);
    QTest::keyClicks(tab.hexEdit, ">");
    EXPECT_EQ(docBytes(tab), ">" + expected);
    tab.actEditUndo->trigger();
    EXPECT_EQ(docBytes(tab), expected);
    tab.actEditRedo->trigger();
    ASSERT_TRUE(tab.SaveDocument() == SaveOutcome::Saved);
    EXPECT_EQ(readFile(path), ">" + expected);
}

// Files whose names are not UTF-8 (or hold a line break) open, show their own bytes, and save
// back to the same name; the caption shows the name on one line.
TEST_F(HexTabFixture, NamesThatAreNotUtf8OpenAndSaveTheirOwnFile)
{
    const QByteArray dir = NativePath(TestUtil::freshDir("hexraw"));
    const struct {
        QByteArray name;
        QString caption;
    } cases[] = {{"caf\xE9.bin", QStringLiteral("caf\\xE9.bin")},
                 {"line\nbreak.bin", QStringLiteral("line\u23CEbreak.bin")},
                 {"\xFF\xFE.bin", QStringLiteral("\\xFF\\xFE.bin")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toPercentEncoding().toStdString());
        const QByteArray raw = dir + "/" + c.name;
        RawNames::rawWrite(raw, kSample);
        // A neighbour that Qt's lossy decoding of the name would reach instead.
        const bool lossy = QFile::encodeName(QFile::decodeName(raw)) != raw;
        if (lossy)
            writeFile(QFile::decodeName(raw), "wrong file");
        TframeHexEdit tab(services);
        ASSERT_TRUE(tab.LoadFromFile(PathFromNative(raw)));
        EXPECT_EQ(docBytes(tab), kSample);
        EXPECT_EQ(tab.Caption(), c.caption);
        tab.hexEdit->SetActiveArea(THexEditor::eaText);
        tab.hexEdit->SetCaretOffset(0);
        QTest::keyClicks(tab.hexEdit, "J");
        ASSERT_TRUE(tab.SaveDocument() == SaveOutcome::Saved);
        QFile f;
        ASSERT_TRUE(OpenFileForReading(f, PathFromNative(raw)));
        EXPECT_EQ(f.readAll(), "J" + kSample.mid(1));
        if (lossy)
            EXPECT_EQ(readFile(QFile::decodeName(raw)), "wrong file");
    }
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
    RawNames::rawRemoveTree(dir);
}

TEST_F(HexTabFixture, FailedSaveKeepsEditsNameAndFlagAndReports)
{
    const QString dir = TestUtil::freshDir();
    const QString path = writeFile(dir + "/keep.bin", kSample);
    const QString blocker = writeFile(dir + "/plainfile", "x");
    TframeHexEdit tab(services);
    ASSERT_TRUE(tab.LoadFromFile(path));
    tab.hexEdit->SetCaretOffset(0);
    QTest::keyClicks(tab.hexEdit, "00");

    EXPECT_FALSE(tab.SaveToFile(blocker + "/cannot.bin"));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(blocker + "/cannot.bin"));
    EXPECT_TRUE(tab.StatusText().contains("Save Failed"));
    EXPECT_TRUE(tab.Modified());
    EXPECT_EQ(tab.FileName, path);
    EXPECT_EQ(tab.Caption(), "keep.bin - *");
    EXPECT_EQ(docBytes(tab).at(0), '\0');
    EXPECT_EQ(readFile(path), kSample);
    EXPECT_EQ(tab.SaveDocument(), SaveOutcome::Saved) << "the edits can still be saved where they belong";

    // Save As to a new name: later saves and the main window's queries follow it.
    const QString other = dir + "/other.bin";
    saveAsAnswer = other;
    tab.hexEdit->SetCaretOffset(1);
    QTest::keyClicks(tab.hexEdit, "11");
    ASSERT_TRUE(tab.actFileSaveAsExecute());
    ASSERT_TRUE(TestUtil::waitForJobs());
    EXPECT_EQ(tab.GetFileName(), other);
    EXPECT_EQ(tab.GetCurrentItem(), other);
    EXPECT_EQ(tab.PagePath(), other);
    tab.hexEdit->SetCaretOffset(2);
    QTest::keyClicks(tab.hexEdit, "22");
    ASSERT_TRUE(tab.actFileSaveExecute());
    ASSERT_TRUE(TestUtil::waitForJobs());
    EXPECT_EQ(readFile(other).left(3), QByteArray("\x00\x11\x22", 3));
    EXPECT_EQ(readFile(path).left(3), QByteArray("\x00" "el", 3));
}

TEST_F(HexTabFixture, EmptyMissingAndUnreadableFiles)
{
    const QString dir = TestUtil::freshDir();
    TframeHexEdit tab(services);
    // Missing: nothing happens and nothing is said.
    EXPECT_FALSE(tab.LoadFromFile(dir + "/none.bin"));
    EXPECT_TRUE(tab.FileName.isEmpty());
    EXPECT_EQ(tab.StatusText(), "Vistrel Hex Editor");
    EXPECT_TRUE(warnings.isEmpty());

    // Empty: one row with only its offset, and bytes can be typed into it.
    const QString empty = writeFile(dir + "/empty.bin", {});
    ASSERT_TRUE(tab.LoadFromFile(empty));
    EXPECT_EQ(tab.FileName, empty);
    EXPECT_FALSE(tab.Modified());
    ASSERT_EQ(tab.hexEdit->RowCount(), 1);
    EXPECT_EQ(tab.hexEdit->Row(0).Address, "00000000");
    EXPECT_EQ(tab.hexEdit->Row(0).Digits, "");
    QTest::keyClicks(tab.hexEdit, "4142");
    EXPECT_EQ(docBytes(tab), "AB");
    EXPECT_TRUE(tab.Modified());

    // A second file replaces bytes and name and clears the flag.
    const QString second = writeFile(dir + "/second.bin", "xyz");
    ASSERT_TRUE(tab.LoadFromFile(second));
    EXPECT_EQ(docBytes(tab), "xyz");
    EXPECT_EQ(tab.FileName, second);
    EXPECT_FALSE(tab.Modified());

    // Missing after a load, and a path that cannot be read as a file: the tab keeps its file.
    EXPECT_FALSE(tab.LoadFromFile(dir + "/gone.bin"));
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_FALSE(tab.LoadFromFile(dir));
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_EQ(tab.FileName, second);
    EXPECT_EQ(docBytes(tab), "xyz");
}

TEST_F(HexTabFixture, FindAndReplaceReportTheirOutcome)
{
    const QString path = writeFile(TestUtil::freshDir() + "/find.bin", QByteArray("abc\xff\x00" "ABC abc", 12));
    TframeHexEdit tab(services);
    ASSERT_TRUE(tab.LoadFromFile(path));

    // Search Again before any find does nothing visible.
    tab.actFindSearchAgainExecute();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(tab.hexEdit->SelectionAvailable());

    const QString longText = QString(45, 'q');
    struct Case {
        const char* name;
        THexEditor::EditArea area;
        QString find, with;
        bool digits;
        int result;
        QString message;
    } cases[] = {
        {"long text not found", THexEditor::eaText, longText, "", false, TSearchForm::mrFind,
         "Text Not Found " + QString(40, 'q') + "..."},
        {"no digits to find", THexEditor::eaDigits, "zz", "", true, TSearchForm::mrFind, "No Digits Found zz"},
        {"no digits to replace", THexEditor::eaDigits, "ff", "gg", true, TSearchForm::mrReplaceAll,
         "Not Digits Found to Replace gg"},
        {"cancel", THexEditor::eaText, "abc", "", false, TSearchForm::mrCancel, ""},
    };
    for (const Case& c : cases) {
        messages.clear();
        tab.hexEdit->SetActiveArea(c.area);
        answer(c.find, c.with, c.digits, c.result);
        tab.SearchReplace(c.result == TSearchForm::mrReplaceAll ? THexEditor::ecReplace : THexEditor::ecSearch);
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList{} : QStringList{c.message}) << c.name;
    }
    EXPECT_FALSE(tab.Modified());

    // The caret in the digits area offers the texts as digits; a hit is selected.
    messages.clear();
    tab.hexEdit->SetActiveArea(THexEditor::eaDigits);
    dialog = [](QDialog& d) {
        auto& f = static_cast<TSearchForm&>(d);
        EXPECT_TRUE(f.chkHexaSearch->isChecked());
        f.cbTextToFind->setEditText("FF 00");
        f.rbEntireScope->setChecked(true);
        return int(TSearchForm::mrFind);
    };
    tab.SearchReplace(THexEditor::ecSearch);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(tab.hexEdit->SelStart(), 3);
    EXPECT_EQ(tab.hexEdit->SelEnd(), 5);

    // Case-insensitive text search, then Search Again moves on and stays silent at the end.
    tab.hexEdit->SetActiveArea(THexEditor::eaText);
    answer("abc", "", false, TSearchForm::mrFind);
    tab.SearchReplace(THexEditor::ecSearch);
    EXPECT_EQ(tab.hexEdit->SelStart(), 0);
    tab.actFindSearchAgainExecute();
    EXPECT_EQ(tab.hexEdit->SelStart(), 5);
    tab.actFindSearchAgainExecute();
    EXPECT_EQ(tab.hexEdit->SelStart(), 9);
    tab.actFindSearchAgainExecute();
    EXPECT_TRUE(messages.isEmpty());

    // Replace All without prompting changes every match and marks the tab modified.
    answer("abc", "Z", false, TSearchForm::mrReplaceAll);
    tab.SearchReplace(THexEditor::ecReplace);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(docBytes(tab), QByteArray("Z\xff\x00Z Z", 6));
    EXPECT_TRUE(tab.Modified());
    EXPECT_EQ(readFile(path).size(), 12) << "replacing does not write the file";
}

TEST_F(HexTabFixture, ReplaceWithPromptAsksPerMatch)
{
    const QString path = writeFile(TestUtil::freshDir() + "/prompt.bin", "aXaXaX");
    TframeHexEdit tab(services);
    ASSERT_TRUE(tab.LoadFromFile(path));
    tab.hexEdit->SetActiveArea(THexEditor::eaText);
    QList<qint64> asked;
    QList<int> answers{QMessageBox::No, QMessageBox::Yes, QMessageBox::Cancel};
    tab.hexEdit->ReplacePrompt = [&](qint64 at) {
        asked << at;
        return answers.takeFirst();
    };
    answer("X", "yy", false, TSearchForm::mrReplaceAll, true);
    tab.SearchReplace(THexEditor::ecReplace);
    EXPECT_EQ(asked, (QList<qint64>{1, 3, 6}));
    EXPECT_EQ(docBytes(tab), "aXayyaX");
    // One undo step takes back the whole replace run.
    tab.actEditUndo->trigger();
    EXPECT_EQ(docBytes(tab), "aXaXaX");
}

TEST_F(HexTabFixture, ClipboardCommandsCarryBytesAndDigits)
{
    const QString path = writeFile(TestUtil::freshDir() + "/clip.bin", "ABCDEFGH");
    TframeHexEdit tab(services);
    ASSERT_TRUE(tab.LoadFromFile(path));
    tab.hexEdit->SetActiveArea(THexEditor::eaDigits);

    // Copy from the digits area: raw bytes and their digits as text.
    tab.hexEdit->SetSelection(1, 3);
    tab.actEditCopy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "42 43");
    EXPECT_EQ(QApplication::clipboard()->mimeData()->data("application/octet-stream"), "BC");
    EXPECT_FALSE(tab.Modified());

    // Cut removes the bytes; paste in overwrite mode writes over the bytes at the caret.
    tab.actEditCut->trigger();
    EXPECT_EQ(docBytes(tab), "ADEFGH");
    tab.hexEdit->SetCaretOffset(4);
    tab.actEditPaste->trigger();
    EXPECT_EQ(docBytes(tab), "ADEFBC");
    EXPECT_TRUE(tab.Modified());

    // Text from elsewhere pasted into the digits area is read as digits; in insert mode it grows the file.
    QApplication::clipboard()->setText("7a 7A");
    tab.hexEdit->SetInsertMode(true);
    tab.hexEdit->SetCaretOffset(0);
    tab.actEditPaste->trigger();
    EXPECT_EQ(docBytes(tab), "zzADEFBC");
    tab.hexEdit->SetActiveArea(THexEditor::eaText);
    tab.hexEdit->SetCaretOffset(8);
    tab.actEditPaste->trigger();
    EXPECT_EQ(docBytes(tab), "zzADEFBC7a 7A");
}

// The byte document against a plain array: random overwrites, inserts, deletes, undo and redo
// over a file larger than the read blocks, then a save that must match byte for byte.
TEST(HexDocument, EditsUndoAndSaveMatchAPlainCopy)
{
    const QString dir = TestUtil::freshDir();
    QRandomGenerator rng(1234);
    QByteArray plain(300 * 1024, '\0');
    for (char& c : plain)
        c = char(rng.bounded(256));
    const QString path = writeFile(dir + "/big.bin", plain);
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
        | QFileDevice::ExeGroup;
    ASSERT_TRUE(QFile::setPermissions(path, mode));

    THexDocument doc;
    ASSERT_TRUE(doc.Load(path).ok());
    std::vector<QByteArray> history{plain};
    for (int i = 0; i < 300; ++i) {
        const qint64 at = rng.bounded(int(plain.size()) + 1);
        const qint64 remove = std::min<qint64>(rng.bounded(200), plain.size() - at);
        QByteArray data(rng.bounded(3) == 0 ? 0 : rng.bounded(1, 100), char('a' + i % 26));
        doc.Replace(at, remove, data);
        plain.replace(at, remove, data);
        history.push_back(plain);
        ASSERT_EQ(doc.Size(), plain.size());
        const qint64 probe = rng.bounded(int(plain.size()));
        ASSERT_EQ(doc.Read(probe, 5000), plain.mid(probe, 5000)) << "after edit " << i;
    }
    for (int i = 0; i < 50; ++i)
        doc.Undo();
    EXPECT_EQ(doc.Read(0, doc.Size()), history[history.size() - 51]);
    for (int i = 0; i < 20; ++i)
        doc.Redo();
    EXPECT_EQ(doc.Read(0, doc.Size()), history[history.size() - 31]);
    plain = history[history.size() - 31];

    ASSERT_TRUE(doc.SaveTo(path).ok());
    EXPECT_EQ(readFile(path), plain);
    EXPECT_EQ(QFile::permissions(path) & 0x7077, mode & 0x7077) << "saving keeps the file's permissions";
    EXPECT_EQ(doc.Read(0, doc.Size()), plain);
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files) == QStringList{"big.bin"}) << "no temporary file is left";
}

TEST(HexDocument, FindAcrossReadChunksBothWays)
{
    // Matches that straddle the 1 MiB scan chunks, found forward, backward and ignoring case.
    QByteArray plain(3 * 1024 * 1024, '.');
    const QByteArray needle = "NeedLe";
    const qint64 spots[] = {5, 1024 * 1024 - 3, 2 * 1024 * 1024 - 1, plain.size() - needle.size()};
    for (qint64 s : spots)
        plain.replace(s, needle.size(), needle);
    const QString path = writeFile(TestUtil::freshDir() + "/scan.bin", plain);
    THexDocument doc;
    ASSERT_TRUE(doc.Load(path).ok());

    qint64 at = 0;
    for (qint64 s : spots) {
        const qint64 hit = doc.Find("needle", at, 0, doc.Size(), false, false);
        ASSERT_EQ(hit, s);
        at = hit + 1;
    }
    EXPECT_EQ(doc.Find("needle", at, 0, doc.Size(), false, false), -1);
    EXPECT_EQ(doc.Find("needle", 0, 0, doc.Size(), false, true), -1) << "case counts when asked";

    qint64 end = doc.Size();
    for (int i = 3; i >= 0; --i) {
        const qint64 hit = doc.Find(needle, end, 0, doc.Size(), true, true);
        ASSERT_EQ(hit, spots[i]);
        end = hit + needle.size() - 1;
    }
    EXPECT_EQ(doc.Find(needle, end, 0, doc.Size(), true, true), -1);
    // A scope that cuts a match in half does not find it.
    EXPECT_EQ(doc.Find(needle, 0, 0, spots[1] + 3, false, true), 5);
    EXPECT_EQ(doc.Find(needle, 6, 6, spots[1] + 3, false, true), -1);
}

TEST(HexDocument, BackwardFindOfOneByteStaysBeforeTheStart)
{
    // One-byte patterns backward, a zero byte included: a hit must end at or before the start.
    const QString path = writeFile(TestUtil::freshDir() + "/bytes.bin", QByteArray("\x01\x00\x02\x00\x03", 5));
    THexDocument doc;
    ASSERT_TRUE(doc.Load(path).ok());
    struct Case {
        QByteArray pattern;
        qint64 from;
        qint64 want;
    } const cases[] = {
        {QByteArray(1, '\0'), 5, 3}, {QByteArray(1, '\0'), 3, 1}, {QByteArray(1, '\0'), 1, -1},
        {QByteArray(1, '\0'), 0, -1}, {"\x03", 4, -1}, {"\x03", 5, 4}, {"\x01", 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc.Find(c.pattern, c.from, 0, doc.Size(), true, true), c.want)
            << c.pattern.toHex().constData() << " from " << c.from;
}

TEST(HexDigits, ParsesDigitsSkippingOtherCharacters)
{
    EXPECT_EQ(HexDigitsToBytes("4D 5a-90"), QByteArray("\x4d\x5a\x90"));
    EXPECT_EQ(HexDigitsToBytes("abc"), QByteArray("\xab\x0c"));
    EXPECT_TRUE(HexDigitsToBytes("zz ").isEmpty());
}
}

// Without a main window the tab reports its save through the services it was given: busy while
// writing, the progress bar on a 0..1000 scale, and a failed save as a warning.
TEST_F(HexTabFixture, SavingReportsBusyProgressAndFailureThroughItsServices)
{
    const QString dir = TestUtil::freshDir();
    const QString path = TestUtil::writeFile(dir + "/data.bin", QByteArray(300000, 'x'));
    TframeHexEdit tab(services);
    ASSERT_TRUE(tab.LoadFromFile(path));
    ASSERT_TRUE(tab.SaveToFile(dir + "/copy.bin"));
    EXPECT_EQ(services.BusyChanges, (QList<bool>{true, false}));
    ASSERT_FALSE(services.ProgressCalls.isEmpty());
    EXPECT_EQ(services.ProgressCalls.first(), "begin 1000");
    EXPECT_TRUE(services.ProgressCalls.contains("step 1000"));
    EXPECT_EQ(services.ProgressCalls.last(), "end");
    EXPECT_TRUE(warnings.isEmpty());

    EXPECT_FALSE(tab.SaveToFile(dir + "/missing/folder/copy.bin"));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("The file could not be saved; your changes are kept:"));
    EXPECT_FALSE(services.Busy());
}
