/*
 * Pins down how TBigIniFile parses, looks up, edits and saves INI text, and how colours are stored
 * in it. Many tests stay in memory, with AppendFromBytes as input and ToBytes as output, and
 * compare whole byte strings so that order and line ends count. The others give the store a path,
 * where changes reach the disk through UpdateFile or when the store goes out of scope. A save
 * merges the store's own changes into what the file holds at that moment, which the tests with two
 * stores on one file rely on.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "TestUtil.h"
#include "uBigIni.h"

namespace {
// Only for valid UTF-8: fromUtf8 turns stray bytes into replacement characters, so tests that
// expect a foreign byte add its QChar by hand.
QString S(const char* s) { return QString::fromUtf8(s); }

// What a save of the store writes after loading these bytes.
QByteArray normalised(const QByteArray& in)
{
    TBigIniFile ini;
    ini.AppendFromBytes(in);
    return ini.ToBytes();
}

QString iniPath(const char* name = "a.cfg")
{
    return TestUtil::freshDir() + u'/' + QLatin1String(name);
}
}

TEST(BigIni, LoadNormalisesFileForm)
{
    struct Case {
        const char* what;
        QByteArray in;
        QByteArray out;
    };
    // On output each section that has lines is closed by one blank line, and blank lines in the
    // input are dropped, so "[S] k=1, blank, blank, j=2" comes out as k=1, j=2, blank. "[]" is a
    // header with an empty name, while a lone "[" or "]" is an ordinary line. The bytes ED A0 80
    // and F4 90 80 80 look like UTF-8 but encode a surrogate and a value above U+10FFFF, so they
    // must pass through as raw bytes.
    const Case cases[] = {
        {"canonical file is kept byte for byte", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n\r\n", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n\r\n"},
        {"LF, lone CR and missing final line end", "[A]\nx=1\ry=2\r\n[B]\nz", "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz\r\n\r\n"},
        {"lines before the first header are dropped", "junk\r\nk=v\r\n[S]\r\nk=1\r\n", "[S]\r\nk=1\r\n\r\n"},
        {"empty and Ctrl-Z lines vanish", "[S]\r\n\r\n\x1A\r\nk=1\r\n\r\n\r\nj=2\r\n\x1A", "[S]\r\nk=1\r\nj=2\r\n\r\n"},
        {"a header with no lines vanishes", "[E]\r\n[S]\r\nk=1\r\n[F]\r\n\r\n", "[S]\r\nk=1\r\n\r\n"},
        {"an indented header is an ordinary line", "[S]\r\n  [T]\r\nk=1\r\n", "[S]\r\n  [T]\r\nk=1\r\n\r\n"},
        {"duplicate section: the first survives", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n[A]\r\nz=3\r\n", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n\r\n"},
        {"case-variant section: first spelling and lines", "[Opts]\r\nx=1\r\n[OPTS]\r\nx=2\r\n[opts]\r\ny=3\r\n", "[Opts]\r\nx=1\r\n\r\n"},
        {"blanks and bytes are kept as they stand", "[S]\r\n k = v \r\n;c\r\n\"q\"=\"v\"\r\n", "[S]\r\n k = v \r\n;c\r\n\"q\"=\"v\"\r\n\r\n"},
        {"UTF-8 byte-order mark is dropped", "\xEF\xBB\xBF[S]\r\nk=1\r\n", "[S]\r\nk=1\r\n\r\n"},
        {"bytes that are not UTF-8 round-trip", "[S\xE9]\nk=caf\xE9\xFF\xC3\n\xED\xA0\x80=\xF4\x90\x80\x80\n", "[S\xE9]\r\nk=caf\xE9\xFF\xC3\r\n\xED\xA0\x80=\xF4\x90\x80\x80\r\n\r\n"},
        {"brackets only", "[]\r\nk=1\r\n[\r\n]\r\n", "[]\r\nk=1\r\n[\r\n]\r\n\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalised(c.in), c.out) << c.what;
}

TEST(BigIni, DecodedSectionsKeepForeignBytes)
{
    TBigIniFile ini;
    ini.AppendFromBytes("[S\xE9]\r\nk=caf\xE9\r\nu=caf\xC3\xA9\r\n");
    QStringList names;
    ini.ReadSections(names);
    ASSERT_EQ(names.size(), 1);
    // A byte that is not valid UTF-8 is held as 0xDC00 plus its value, here 0xE9 giving 0xDCE9.
    // Valid UTF-8 never decodes to a lone surrogate, so the byte can be recovered exactly.
    EXPECT_EQ(names[0], S("S") + QChar(0xDCE9));
    EXPECT_EQ(ini.ReadString(names[0], S("k"), {}), S("caf") + QChar(0xDCE9));
    EXPECT_EQ(ini.ReadString(names[0], S("u"), {}), S("caf\xC3\xA9"));
    // Editing the section re-encodes its lines: foreign bytes stay, new text is UTF-8.
    ini.WriteString(names[0], S("n"), S("\xC3\xA9\xF0\x9F\x98\x80"));
    // The new value holds a character outside the basic plane, stored in QString as a surrogate
    // pair. It must come out as the four bytes F0 9F 98 80 and not be taken for escaped bytes.
    EXPECT_EQ(ini.ToBytes(), QByteArray("[S\xE9]\r\nk=caf\xE9\r\nu=caf\xC3\xA9\r\nn=\xC3\xA9\xF0\x9F\x98\x80\r\n\r\n"));
}

TEST(BigIni, ReadRules)
{
    TBigIniFile ini;
    ini.AppendFromBytes("[S]\r\nkey = value\r\neq=a=b\r\ndup=first\r\nDUP=second\r\nnovalue\r\nempty=\r\n=nokey\r\n");
    struct Case {
        const char* key;
        const char* expected;
    } cases[] = {
        {"key", "<def>"},        // the stored key ends with a blank
        {"key ", " value"},
        {"eq", "a=b"},           // only the first "=" separates
        {"dup", "first"},
        {"Dup", "first"},
        {"novalue", "<def>"},    // a line without "=" has no key
        {"empty", ""},
        {"", "nokey"},
        {"missing", "<def>"},
    };
    // The section is stored as "S" and asked for as "s", so each row also depends on section names
    // ignoring case.
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(S("s"), S(c.key), S("<def>")), S(c.expected)) << c.key;
    EXPECT_EQ(ini.ReadString(S("nosection"), S("key "), S("<def>")), S("<def>"));

    QStringList keys;
    ini.ReadSection(S("S"), keys);
    // Keys are listed in file order with duplicates kept. The two empty names come from "novalue",
    // which has no key, and from "=nokey", whose key is empty.
    EXPECT_EQ(keys, (QStringList{S("key "), S("eq"), S("dup"), S("DUP"), QString(), S("empty"), QString()}));

    // Only the first match is removed, so the later DUP line, hidden until now, answers the next
    // read.
    ini.DeleteKey(S("S"), S("dup"));
    EXPECT_EQ(ini.ReadString(S("S"), S("dup"), {}), S("second"));
}

TEST(BigIni, KeyLookupInLargeSections)
{
    // Sections of more than a handful of lines are searched through an index; it must give
    // the same answers as a scan, also after deletes and appends.
    TBigIniFile ini;
    QByteArray text = "[Big]\r\n";
    for (int i = 0; i < 200; ++i)
        text += "Key" + QByteArray::number(i) + "=v" + QByteArray::number(i) + "\r\n";
    // A second line for an existing key, in other case: the index must point to the first one
    // until that is deleted.
    text += "key5=later\r\n";
    ini.AppendFromBytes(text);
    EXPECT_EQ(ini.ReadString(S("big"), S("KEY5"), {}), S("v5"));
    EXPECT_EQ(ini.ReadString(S("big"), S("key199"), {}), S("v199"));
    // Removing a line shifts those after it, so positions remembered from the two reads above
    // would now be wrong.
    ini.DeleteKey(S("Big"), S("key5"));
    EXPECT_EQ(ini.ReadString(S("big"), S("key5"), {}), S("later"));
    ini.WriteString(S("Big"), S("New"), S("n"));
    // Finds "New" without regard to case and replaces that line, spelling included, instead of
    // adding another.
    ini.WriteString(S("Big"), S("new"), S("m"));
    EXPECT_EQ(ini.ReadString(S("big"), S("NEW"), {}), S("m"));
    QStringList lines;
    ini.ReadSectionValues(S("Big"), lines);
    EXPECT_EQ(lines.back(), S("new=m"));
    // 200 numbered keys and one duplicate make 201 lines; one was deleted and one added.
    EXPECT_EQ(lines.size(), 201);
}

TEST(BigIni, IntegerAndBoolConversions)
{
    // The default -99 marks text that was refused. Eight hex digits fill 32 bits, so $FFFFFFFF
    // wraps to -1, but nine digits are refused, and so is 2147483648, one above the largest int.
    // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int
    // literal.
    struct Case {
        const char* value;
        int expected;
    } cases[] = {
        {"0x1F", 31}, {"0X1f", 31}, {"$1F", 31}, {"$ff", 255}, {"-5", -5}, {"+7", 7},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"$FFFFFFFF", -1},
        {"12ab", -99}, {"", -99}, {" 5", -99}, {"2147483648", -99}, {"$123456789", -99},
        {"0x", -99}, {"$", -99}, {"-", -99}, {"1.5", -99},
    };
    for (const auto& c : cases) {
        TBigIniFile ini;
        ini.WriteString(S("N"), S("v"), S(c.value));
        EXPECT_EQ(ini.ReadInteger(S("N"), S("v"), -99), c.expected) << c.value;
    }
    TBigIniFile ini;
    ini.AppendFromBytes("[B]\r\ntwo=2\r\nword=yes\r\nzero=0\r\n");
    EXPECT_TRUE(ini.ReadBool(S("B"), S("two"), false));
    // Text that is no number gives the default back, so it is read once with each default.
    EXPECT_TRUE(ini.ReadBool(S("B"), S("word"), true));
    EXPECT_FALSE(ini.ReadBool(S("B"), S("word"), false));
    EXPECT_FALSE(ini.ReadBool(S("B"), S("zero"), true));
    ini.WriteBool(S("B"), S("t"), true);
    ini.WriteInteger(S("B"), S("i"), -42);
    EXPECT_EQ(ini.ReadString(S("B"), S("t"), {}), S("1"));
    EXPECT_EQ(ini.ReadString(S("B"), S("i"), {}), S("-42"));
}

TEST(BigIni, WriteRulesAndChangeFlag)
{
    TBigIniFile ini;
    ini.AppendFromBytes("[Opts]\r\nName=x\r\n[Other]\r\na=1\r\n");
    EXPECT_FALSE(ini.HasChanged());  // AppendFromBytes of a clean file marks nothing
    // The section name differs only in case, which does not count as a change; the key's spelling
    // in the second write below does.
    ini.WriteString(S("opts"), S("Name"), S("x"));
    EXPECT_FALSE(ini.HasChanged()) << "same text";
    ini.WriteString(S("opts"), S("NAME"), S("x"));
    EXPECT_TRUE(ini.HasChanged()) << "other spelling";
    ini.WriteString(S("New"), S("k"), S("v"));
    ini.WriteString(S("Opts"), S("Added"), S("y"));
    // A rewritten key keeps its place, a new key goes to the end of its section and a new section
    // to the end of the file.
    EXPECT_EQ(ini.ToBytes(), QByteArray("[Opts]\r\nNAME=x\r\nAdded=y\r\n\r\n[Other]\r\na=1\r\n\r\n[New]\r\nk=v\r\n\r\n"));

    ini.WriteString(S("other"), QString(), S("anything"));  // empty key erases the section
    ini.DeleteKey(S("New"), S("k"));                         // an emptied section is not written
    EXPECT_EQ(ini.ToBytes(), QByteArray("[Opts]\r\nNAME=x\r\nAdded=y\r\n\r\n"));
    QStringList names;
    ini.ReadSections(names);
    // The erased section is gone from the list, but the one that merely lost its last key is still
    // known by name.
    EXPECT_EQ(names, (QStringList{S("Opts"), S("New")}));
    QStringList all{S("keep")};
    ini.ReadAllLines(all);
    // ReadAllLines adds to what the list already holds. The emptied section contributes neither a
    // header nor a blank line.
    EXPECT_EQ(all, (QStringList{S("keep"), S("[Opts]"), S("NAME=x"), S("Added=y"), QString()}));
}

TEST(BigIni, LoadOptions)
{
    struct Case {
        const char* what;
        void (*set)(TBigIniFile&);
        const char* out;
        // Shared input for the cases that give none of their own; it has a comment, blanks on both
        // sides of "=", a quoted value with blanks behind it and a line without "=".
        const char* in = "[S]\r\n;c\r\nk \t= \"v\" \t\r\nbare\r\n";
    } cases[] = {
        {"none", [](TBigIniFile&) {}, "[S]\r\n;c\r\nk \t= \"v\" \t\r\nbare\r\n\r\n"},
        {"comments", [](TBigIniFile& i) { i.SkipCommentLines = true; }, "[S]\r\nk \t= \"v\" \t\r\nbare\r\n\r\n"},
        {"no value", [](TBigIniFile& i) { i.SkipLinesWithoutValue = true; }, "[S]\r\nk \t= \"v\" \t\r\n\r\n"},
        {"trim equals", [](TBigIniFile& i) { i.TrimAroundEquals = true; }, "[S]\r\n;c\r\nk=\"v\" \t\r\nbare\r\n\r\n"},
        {"all", [](TBigIniFile& i) {
             // The value still ends in a blank and a tab when the quotes are tested, so it does
             // not count as quoted. Trimming then leaves k="v" with its quotes.
             i.SkipCommentLines = i.SkipLinesWithoutValue = i.TrimAroundEquals = i.StripValueQuotes = i.TrimLineEnds = true;
         }, "[S]\r\nk=\"v\"\r\n\r\n"},  // quotes are tested before line ends are trimmed
        {"quotes", [](TBigIniFile& i) { i.StripValueQuotes = true; }, "[S]\r\n;c\r\nk \t= \"v\" \t\r\nbare\r\nq=w\r\nr=\"\r\n\r\n",
         "[S]\r\n;c\r\nk \t= \"v\" \t\r\nbare\r\nq='w'\r\nr=\"\r\n"},
    };
    for (const auto& c : cases) {
        TBigIniFile ini;
        // The options act while lines are taken in, so they must be set before AppendFromBytes.
        c.set(ini);
        ini.AppendFromBytes(c.in);
        // In the quotes case 'w' loses its single quotes, while a lone quote mark is no pair and
        // stays. The value of k starts with a blank, so it is left alone as well.
        EXPECT_EQ(ini.ToBytes(), QByteArray(c.out)) << c.what;
    }
}

TEST(BigIni, DuplicateHandlerMayKeepTheLaterSection)
{
    TBigIniFile ini;
    QStringList seenFirst, seenOther;
    // Called with the lines of the earlier and of the later section. Returning false drops the
    // earlier one, so the later lines survive under the later spelling "[a]".
    ini.OnDuplicateSection = [&](const QString&, const QStringList& a, const QStringList& b) {
        seenFirst = a;
        seenOther = b;
        return false;
    };
    ini.AppendFromBytes("[A]\r\nx=1\r\n[a]\r\nx=2\r\n");
    EXPECT_EQ(seenFirst, QStringList{S("x=1")});
    EXPECT_EQ(seenOther, QStringList{S("x=2")});
    EXPECT_EQ(ini.ToBytes(), QByteArray("[a]\r\nx=2\r\n\r\n"));
    // Taking the later section marks the store as changed, so the choice would be written at the
    // next save.
    EXPECT_TRUE(ini.HasChanged());
}

TEST(BigIni, NumberedLists)
{
    TBigIniFile ini;
    ini.AppendFromBytes("[L]\r\nAutoSave=1\r\nCount=3\r\n1=a\r\n2=b\r\n3=c\r\nZ=9\r\n[Gap]\r\nCount=3\r\n1=a\r\n3=c\r\n");

    QStringList got{S("held")};
    ini.ReadNumberedList(S("gap"), got, S("-"));
    // Count=3 promises three entries and number 2 is missing, so the filler takes its place and
    // "c" stays third. The earlier content of the list is kept.
    EXPECT_EQ(got, (QStringList{S("held"), S("a"), S("-"), S("c")}));

    ini.WriteNumberedList(S("L"), {S("x")});
    ini.WriteNumberedList(S("Empty"), {});
    // Count is rewritten where it stood, the keys 1 to 3 are removed and the new entries go to the
    // end of the section, which is why Z=9 now comes before 1=x. An empty list is still stored, as
    // Count=0.
    EXPECT_EQ(ini.ToBytes(), QByteArray("[L]\r\nAutoSave=1\r\nCount=1\r\nZ=9\r\n1=x\r\n\r\n"
                                        "[Gap]\r\nCount=3\r\n1=a\r\n3=c\r\n\r\n[Empty]\r\nCount=0\r\n\r\n"));
    EXPECT_TRUE(ini.HasChanged());

    TBigIniFile clean;
    clean.AppendFromBytes("[L]\r\nAutoSave=1\r\nCount=2\r\n1=a\r\n2=b\r\n");
    // Section names ignore case, so "l" finds "L" and the comparison with the stored entries can
    // succeed.
    clean.WriteNumberedList(S("l"), {S("a"), S("b")});
    EXPECT_FALSE(clean.HasChanged()) << "an unchanged list marks nothing";
    clean.WriteNumberedList(S("l"), {S("a"), S("B")});
    EXPECT_TRUE(clean.HasChanged()) << "entries compare case-sensitively";

    QStringList none;
    ini.ReadNumberedList(S("Missing"), none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(BigIni, CorruptListCountIsBounded)
{
    TBigIniFile ini;
    ini.AppendFromBytes("[L]\r\nCount=2000000000\r\n1=a\r\n");
    QStringList got;
    ini.ReadNumberedList(S("L"), got, S("-"));
    ASSERT_FALSE(got.isEmpty());
    EXPECT_EQ(got[0], S("a"));
    // Filling up to the stated two billion entries would exhaust memory, so the reader has to stop
    // far earlier. The exact limit is left open here.
    EXPECT_LT(got.size(), 100000);
    ini.WriteNumberedList(S("L"), {S("b")});  // removing the old keys must not scale with Count
    EXPECT_EQ(ini.ToBytes(), QByteArray("[L]\r\nCount=1\r\n1=b\r\n\r\n"));
}

TEST(BigIni, SavedBytesAndUnchangedSaves)
{
    const QString path = iniPath();
    {
        TBigIniFile ini(path);
        ini.WriteString(S("Options"), S("Name"), S("x=y"));
        ini.WriteNumberedList(S("MRU"), {S("one"), S("caf\xC3\xA9")});
        // Goes into a section created before MRU, so the expected bytes show it grouped with Name
        // and not at the end.
        ini.WriteColor(S("Options"), S("Back"), ColorText::clRed);
        ASSERT_TRUE(ini.UpdateFile());
        EXPECT_FALSE(ini.HasChanged());
    }
    EXPECT_EQ(TestUtil::readFile(path),
              QByteArray("[Options]\r\nName=x=y\r\nBack=clRed\r\n\r\n[MRU]\r\nCount=2\r\n1=one\r\n2=caf\xC3\xA9\r\n\r\n"));
    // A finished save must not leave its lock file beside the settings.
    EXPECT_FALSE(QFileInfo::exists(path + S(".lock")));

    // Rewriting stored values and an unchanged list writes nothing, even after the file is gone.
    TBigIniFile ini(path);
    ini.WriteString(S("options"), S("Name"), S("x=y"));
    ini.WriteNumberedList(S("MRU"), {S("one"), S("caf\xC3\xA9")});
    // With the file removed, any write by UpdateFile would bring it back, so its absence proves
    // that nothing was written.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(BigIni, LoadFixesDuplicatesOnlyAtNextSave)
{
    const QString path = TestUtil::writeFile(iniPath(), "[A]\r\nx=1\r\n[a]\r\ny=2\r\n");
    {
        TBigIniFile ini(path);
        // Dropping the repeated section happens in memory only and does not set the flag, so
        // merely opening a file never rewrites it.
        EXPECT_FALSE(ini.HasChanged());
        EXPECT_EQ(ini.ReadString(S("A"), S("y"), S("-")), S("-"));
    }
    EXPECT_EQ(TestUtil::readFile(path), QByteArray("[A]\r\nx=1\r\n[a]\r\ny=2\r\n"));
    {
        // There is no UpdateFile call in this block: the pending change is saved when the store is
        // destroyed, and the cleaned-up form goes to disk along with it.
        TBigIniFile ini(path);
        ini.WriteString(S("B"), S("k"), S("v"));
    }
    EXPECT_EQ(TestUtil::readFile(path), QByteArray("[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n\r\n"));
}

TEST(BigIni, TwoStoresOnOneFileKeepEachOthersChanges)
{
    const QString path = TestUtil::writeFile(iniPath(),
        "[Shared]\r\nA=0\r\nB=0\r\nGone=1\r\n\r\n[List]\r\nCount=1\r\n1=old\r\n\r\n[Drop]\r\nk=1\r\n\r\n");
    TBigIniFile first(path);
    // Both stores load before either one saves, so the second works from values that the first is
    // about to replace.
    TBigIniFile second(path);

    first.WriteString(S("Shared"), S("A"), S("1"));
    first.WriteNumberedList(S("List"), {S("new1"), S("new2")});
    first.WriteString(S("FirstOnly"), S("k"), S("f"));
    ASSERT_TRUE(first.UpdateFile());

    // Memory still says 0, so this write records no change. Saving the whole of the second store's
    // memory instead would turn A back from 1 to 0.
    second.WriteString(S("Shared"), S("A"), S("0"));  // unchanged value: must not undo the other save
    second.WriteString(S("Shared"), S("B"), S("2"));
    second.DeleteKey(S("Shared"), S("Gone"));
    second.EraseSection(S("Drop"));
    second.WriteString(S("SecondOnly"), S("k"), S("s"));
    ASSERT_TRUE(second.UpdateFile());

    // The second save starts from the file as the first left it and applies its own edits to that:
    // B is set, Gone and Drop are removed, SecondOnly is added. The new list and FirstOnly come
    // through untouched.
    EXPECT_EQ(TestUtil::readFile(path),
              QByteArray("[Shared]\r\nA=1\r\nB=2\r\n\r\n[List]\r\nCount=2\r\n1=new1\r\n2=new2\r\n\r\n"
                         "[FirstOnly]\r\nk=f\r\n\r\n[SecondOnly]\r\nk=s\r\n\r\n"));
    // The second store now sees the file as saved.
    EXPECT_EQ(second.ReadString(S("FirstOnly"), S("k"), {}), S("f"));
    EXPECT_EQ(second.ReadString(S("Shared"), S("A"), {}), S("1"));
}

TEST(BigIni, ListReplayUsesTheCountOnDisk)
{
    const QString path = TestUtil::writeFile(iniPath(), "[L]\r\nCount=1\r\n1=a\r\n");
    TBigIniFile mine(path);
    {
        TBigIniFile other(path);
        // Saved at the end of this block, so the file then lists three entries while the other
        // store still remembers one.
        other.WriteNumberedList(S("L"), {S("o1"), S("o2"), S("o3")});
    }
    mine.WriteNumberedList(S("L"), {S("m1")});
    ASSERT_TRUE(mine.UpdateFile());
    // Removing only the one entry known from loading would leave 2=o2 and 3=o3 behind, so the old
    // keys must be cleared by the count found on disk.
    EXPECT_EQ(TestUtil::readFile(path), QByteArray("[L]\r\nCount=1\r\n1=m1\r\n\r\n"));
}

TEST(BigIni, FailedSaveReportsAndKeepsMemory)
{
    // A path below a regular file cannot be created, whoever runs the test.
    const QString blocker = TestUtil::writeFile(TestUtil::freshDir() + S("/plain"), "x");
    const QString path = blocker + S("/sub/a.cfg");
    TBigIniFile ini(path);
    ini.WriteString(S("S"), S("k"), S("v"));
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_FALSE(ini.LastError().isEmpty());
    EXPECT_TRUE(ini.HasChanged());
    // A failed save must not discard the edit, or the caller could not try again.
    EXPECT_EQ(ini.ReadString(S("S"), S("k"), {}), S("v"));
    ini.SetFileName(QString());  // would save again; still must not crash or hang
}

TEST(BigIni, UnreadableFileIsNeverOverwritten)
{
    // A folder standing where the file should be: the load fails, and so must the save.
    const QString dir = TestUtil::freshDir();
    const QString path = dir + S("/x.cfg");
    ASSERT_TRUE(QDir().mkpath(path));
    TBigIniFile ini(path);
    // A file that does not exist yet is a normal start and can be saved, as other tests show. One
    // that exists but cannot be read blocks saving, since its content is unknown.
    EXPECT_TRUE(ini.LoadFailed());
    ini.WriteString(S("S"), S("k"), S("v"));
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_TRUE(QFileInfo(path).isDir());
    ini.SetFileName(QString());
}

TEST(ColorText, RoundTripAndMalformedText)
{
    using namespace ColorText;
    // Red sits in the lowest byte, so red 0x56, green 0x34 and blue 0x12 print as $00123456, and
    // 1, 2, 3 as $00030201. Colours with a known name are written by name, the others as eight hex
    // digits.
    struct Case {
        TColor color;
        const char* text;
    } cases[] = {
        {clBlack, "clBlack"}, {clRed, "clRed"}, {RGBToColor(128, 0, 0), "clMaroon"},
        {clNone, "clNone"}, {clDefault, "clDefault"}, {TColor(0x8000000Fu), "clBtnFace"},
        {TColor(0x8000001Fu), "clForm"}, {RGBToColor(0x56, 0x34, 0x12), "$00123456"},
        {TColor(0xFF000000u), "$FF000000"}, {RGBToColor(1, 2, 3), "$00030201"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorToString(c.color), S(c.text));
        TBigIniFile ini;
        ini.WriteColor(S("C"), S("k"), c.color);
        EXPECT_EQ(ini.ReadString(S("C"), S("k"), {}), S(c.text));
        EXPECT_EQ(ini.ReadColor(S("C"), S("k"), 7), c.color) << c.text;
    }
    // The default 7 marks text that was refused. Names are matched without regard to case, and
    // numbers may be decimal or hex, with the same limit of eight hex digits as for integers.
    struct Parse {
        const char* text;
        TColor expected;
    } parses[] = {
        {"$000000FF", clRed}, {"clred", clRed}, {"0x10", 16}, {"255", 255}, {"-1", -1},
        {"garbage", 7}, {"", 7}, {"$", 7}, {"$123456789", 7}, {"12ab", 7}, {"clColorDesktop", 7},
    };
    TBigIniFile ini;
    for (const auto& p : parses) {
        ini.WriteString(S("C"), S("k"), S(p.text));
        EXPECT_EQ(ini.ReadColor(S("C"), S("k"), 7), p.expected) << p.text;
    }
    EXPECT_EQ(ini.ReadColor(S("C"), S("missing"), clBlack), clBlack);
    // The two colour types order their bytes differently: 10, 20, 30 is 0x1E140A as a TColor. A
    // mix-up of red and blue would show in one of the two checks.
    const QColor q = ToQColor(RGBToColor(10, 20, 30));
    EXPECT_EQ(q, QColor(10, 20, 30));
    EXPECT_EQ(FromQColor(q), RGBToColor(10, 20, 30));
}
