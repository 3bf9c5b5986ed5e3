/*
 * Stores named size presets and image presets in an ini file. Each kind has a numbered list of
 * names, which gives the order, and one section per name for the values; the functions here keep
 * the two in step. Names are matched without regard to case, and the spelling in the list decides
 * the section name. A change opens the settings file, checks the name where one is being stored,
 * edits list and section, and ends in written(), which turns a failed save into a PresetResult.
 * Export and import copy size presets to and from a separate ini file.
 */
#include "uSizePresets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "uBigIni.h"
#include "uFileOperations.h"
#include "uFileUtils.h"
#include "uSettings.h"
#include "uTextUtils.h"

namespace {

const QString kPresetList = QStringLiteral("SizePresets");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kDir = QStringLiteral("Dir");

// The title goes into the section name unchanged, "Web" giving "SizePreset_Web", which is why
// checkTitle has to refuse brackets and line breaks before anything is written.
QString presetSection(const QString& title) { return QStringLiteral("SizePreset_") + title; }

int indexOfNoCase(const QStringList& list, const QString& text)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The stored spelling of name in the numbered list listKey; a name the list lacks is appended
// (and the list written) and returned as given.
QString listedName(TBigIniFile& ini, const QString& listKey, const QString& name)
{
    QStringList names;
    ini.ReadNumberedList(listKey, names);
    // With "Web" in the list, "WEB" returns "Web", so the caller writes to the existing section
    // and does not start a second one.
    const int at = indexOfNoCase(names, name);
    if (at >= 0)
        return names[at];
    names.append(name);
    ini.WriteNumberedList(listKey, names);
    return name;
}

PresetResult presetFailure(PresetStatus status, const QString& message)
{
    PresetResult r;
    r.Status = status;
    r.Message = message;
    return r;
}

// Last step of each change. A default-built result stands for success, here as in checkTitle.
PresetResult written(TBigIniFile& ini)
{
    if (!ini.UpdateFile())
        return presetFailure(PresetStatus::WriteFailed, ini.LastError());
    return {};
}

// The relative sub-folder as stored: "/" separators and one trailing "/"; empty stays empty.
QString storedDir(const QString& dir)
{
    const QString d = SlashesToBackslashes(dir.trimmed());
    // Emptiness is tested before the separator is added, so a preset without a folder keeps an
    // empty value.
    return d.isEmpty() ? QString() : EnsureTrailingBackslash(d);
}

// Writes all three values of a preset. p.Title must already have the spelling used in the list, as
// it names the section; the list itself is left to the caller.
void writePreset(TBigIniFile& ini, const TSizePreset& p)
{
    const QString s = presetSection(p.Title);
    ini.WriteInteger(s, kWidth, p.Width);
    ini.WriteInteger(s, kHeight, p.Height);
    ini.WriteString(s, kDir, storedDir(p.Dir));
}

// Tells a blank title, reported as Blank without a message, from a forbidden one, reported as
// Invalid with the text to show. Callers pass the trimmed title, since that is what they store.
PresetResult checkTitle(const QString& title)
{
    if (title.trimmed().isEmpty())
        return presetFailure(PresetStatus::Blank, QString());
    const QString problem = StoredNameProblem(title);
    if (!problem.isEmpty())
        return presetFailure(PresetStatus::Invalid, problem);
    return {};
}

}  // namespace

// Returns the reason a name cannot be stored, or an empty string when it can. The name is judged
// as given, without trimming it for the caller.
QString StoredNameProblem(const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("A name cannot be empty!");
    // Single dots are fine: "v1.5" passes and "v1..5" does not. Line breaks are stripped from the
    // name before it is quoted in the message.
    for (const QString& bad : {QStringLiteral("["), QStringLiteral("]"), QStringLiteral("\n"), QStringLiteral("\r"),
                               QStringLiteral("/"), QStringLiteral("..")})
        if (name.contains(bad))
            return QStringLiteral("[") + StripLineBreaks(name)
                + QStringLiteral("] - Names cannot hold \"[\", \"]\", \"/\", \"..\" or line breaks!");
    return {};
}

// ---- Size presets ----------------------------------------------------------------------------

QStringList SizePresetTitles(const TBigIniFile& ini)
{
    QStringList titles;
    ini.ReadNumberedList(kPresetList, titles);
    return titles;
}

// Reads from an ini that is already open, so a caller with many titles need not open the file for
// each. A default applies per missing key; a title that is not in the list is no error and simply
// yields the defaults.
TSizePreset SizePresetOf(const TBigIniFile& ini, const QString& title, int defaultWidth, int defaultHeight,
                         const QString& defaultDir)
{
    TSizePreset p;
    p.Title = title;
    p.Width = ini.ReadInteger(presetSection(title), kWidth, defaultWidth);
    p.Height = ini.ReadInteger(presetSection(title), kHeight, defaultHeight);
    p.Dir = SlashesToBackslashes(ini.ReadString(presetSection(title), kDir, defaultDir));
    return p;
}

QStringList ReadSizePresetTitles(const QString& iniFile)
{
    TSettingsFile iniStore(iniFile);
    return SizePresetTitles(iniStore.Ini());
}

TSizePreset ReadSizePreset(const QString& iniFile, const QString& title, int defaultWidth, int defaultHeight,
                           const QString& defaultDir)
{
    // iniStore has to live as long as the reference from Ini() is in use, so it is a named local
    // here and in the functions below.
    TSettingsFile iniStore(iniFile);
    return SizePresetOf(iniStore.Ini(), title, defaultWidth, defaultHeight, defaultDir);
}

// Adds the preset or overwrites the one with the same title. With withDir false the stored folder
// is left untouched, which is why the values are written here and not through writePreset.
PresetResult SetSizePreset(const QString& iniFile, const TSizePreset& preset, bool withDir)
{
    TSizePreset p = preset;
    p.Title = p.Title.trimmed();
    if (PresetResult r = checkTitle(p.Title); !r.Ok())
        return r;
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    p.Title = listedName(ini, kPresetList, p.Title);
    const QString s = presetSection(p.Title);
    ini.WriteInteger(s, kWidth, p.Width);
    ini.WriteInteger(s, kHeight, p.Height);
    if (withDir)
        ini.WriteString(s, kDir, storedDir(p.Dir));
    return written(ini);
}

// Without given defaults, a missing size reads as 0 x 0 and a missing folder as one named after
// the title: "Web" gives "Web/".
TSizePreset ReadSizePreset(const QString& iniFile, const QString& title)
{
    return ReadSizePreset(iniFile, title, 0, 0, title + QLatin1Char('/'));
}

// Strict form of SetSizePreset: a title that is already listed, in whatever case, gives Exists and
// nothing is written.
PresetResult AddSizePreset(const QString& iniFile, const TSizePreset& preset)
{
    TSizePreset p = preset;
    p.Title = p.Title.trimmed();
    if (PresetResult r = checkTitle(p.Title); !r.Ok())
        return r;
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList titles;
    ini.ReadNumberedList(kPresetList, titles);
    if (indexOfNoCase(titles, p.Title) >= 0)
        return presetFailure(PresetStatus::Exists, QStringLiteral("[") + p.Title + QStringLiteral("] - Already Exists!"));
    writePreset(ini, p);
    titles.append(p.Title);
    ini.WriteNumberedList(kPresetList, titles);
    return written(ini);
}

// Changes the preset listed as oldTitle and renames it when the new title differs. Both lookups
// come before the first edit, so a Missing or Exists result leaves the ini unchanged.
PresetResult SaveSizePreset(const QString& iniFile, const QString& oldTitle, const TSizePreset& preset)
{
    TSizePreset p = preset;
    p.Title = p.Title.trimmed();
    if (PresetResult r = checkTitle(p.Title); !r.Ok())
        return r;
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList titles;
    ini.ReadNumberedList(kPresetList, titles);
    const int at = indexOfNoCase(titles, oldTitle);
    if (at < 0)
        return presetFailure(PresetStatus::Missing, QStringLiteral("[") + oldTitle + QStringLiteral("] - Doesn't Exist!"));
    const int other = indexOfNoCase(titles, p.Title);
    // Finding the preset itself is no clash, so "web" can be respelled as "Web".
    if (other >= 0 && other != at)
        return presetFailure(PresetStatus::Exists, QStringLiteral("[") + p.Title + QStringLiteral("] - Already Exists!"));
    // This comparison minds case, so a new spelling counts as a rename. The old section is erased
    // before writePreset runs; in the other order, names that differ only in case could cost the
    // new values. The entry keeps its place in the list, and all three values are written again
    // below.
    if (p.Title != titles[at]) {
        ini.EraseSection(presetSection(titles[at]));
        titles[at] = p.Title;
        ini.WriteNumberedList(kPresetList, titles);
    }
    writePreset(ini, p);
    return written(ini);
}

PresetResult DeleteSizePreset(const QString& iniFile, const QString& title)
{
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList titles;
    ini.ReadNumberedList(kPresetList, titles);
    // Every spelling of the title leaves the list. A title that is not there is no error: the list
    // is written back as it was.
    titles.removeIf([&](const QString& t) { return t.compare(title, Qt::CaseInsensitive) == 0; });
    ini.EraseSection(presetSection(title));
    ini.WriteNumberedList(kPresetList, titles);
    return written(ini);
}

PresetResult ClearSizePresets(const QString& iniFile)
{
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList titles;
    ini.ReadNumberedList(kPresetList, titles);
    // The titles are read before the list is erased, as they are the only record here of which
    // sections belong to it. Sections the list does not name stay.
    for (const QString& t : titles)
        ini.EraseSection(presetSection(t));
    ini.EraseSection(kPresetList);
    return written(ini);
}

// Writes all listed presets, in list order, to an ini file of their own. A blank target is refused
// before any file is touched.
PresetResult ExportSizePresets(const QString& iniFile, const QString& target)
{
    if (target.trimmed().isEmpty())
        return presetFailure(PresetStatus::Blank, QString());
    const QStringList titles = ReadSizePresetTitles(iniFile);
    // Written beside the target first, so a failure leaves an older export as it was.
    const QString temp = target + QStringLiteral(".part");
    // Removes what an interrupted export may have left, so old entries cannot mix with the new
    // ones.
    QFile::remove(temp);
    {
        // The inner scope ends both ini objects before the finished file is moved to its final
        // name.
        TBigIniFile out(temp);
        TSettingsFile inStore(iniFile);
        TBigIniFile& in = inStore.Ini();
        for (const QString& t : titles) {
            TSizePreset p;
            p.Title = t;
            // A value missing from the settings is exported as 0 or as an empty folder, so the
            // export has all three keys for each preset.
            p.Width = in.ReadInteger(presetSection(t), kWidth, 0);
            p.Height = in.ReadInteger(presetSection(t), kHeight, 0);
            p.Dir = in.ReadString(presetSection(t), kDir, QString());
            writePreset(out, p);
        }
        out.WriteNumberedList(kPresetList, titles);
        if (PresetResult r = written(out); !r.Ok()) {
            QFile::remove(temp);
            return r;
        }
    }
    // The old export goes to the trash; one the trash refuses stays and the export fails.
    if (const WriteResult w = MoveIntoPlace(temp, target); !w)
        return presetFailure(PresetStatus::WriteFailed,
                             QStringLiteral("Unable to write [") + target + QStringLiteral("]: ") + w.message);
    return {};
}

// Merges the presets of another ini file into the settings: known titles are overwritten, new ones
// are added at the end, and the rest of the list stays. imported may be null; otherwise it gets
// the number of presets taken over, overwritten ones included, and is set even when the save then
// fails.
PresetResult ImportSizePresets(const QString& iniFile, const QString& source, int* imported)
{
    if (imported)
        *imported = 0;
    if (!QFileInfo(source).isFile())
        return presetFailure(PresetStatus::Missing, QStringLiteral("[") + source + QStringLiteral("] - Doesn't Exist!"));
    TBigIniFile in(source);
    QStringList incoming;
    in.ReadNumberedList(kPresetList, incoming);
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList titles;
    ini.ReadNumberedList(kPresetList, titles);
    int count = 0;
    for (const QString& raw : incoming) {
        const QString t = raw.trimmed();
        // An unusable title is skipped without failing the import; it is just not counted.
        if (!checkTitle(t).Ok())
            continue;
        TSizePreset p;
        const int at = indexOfNoCase(titles, t);
        // The local spelling wins: an incoming "WEB" updates a listed "Web" and leaves its name
        // alone.
        p.Title = at >= 0 ? titles[at] : t;
        // The source is read under raw, the exact title in its own list, because its sections are
        // named after that and not after the trimmed or local spelling.
        p.Width = in.ReadInteger(presetSection(raw), kWidth, 0);
        p.Height = in.ReadInteger(presetSection(raw), kHeight, 0);
        p.Dir = in.ReadString(presetSection(raw), kDir, QString());
        // Added at once, so a second spelling later in the same source finds this entry and
        // overwrites it; "Web" and "WEB" together make one preset but count as two.
        if (at < 0)
            titles.append(t);
        writePreset(ini, p);
        ++count;
    }
    ini.WriteNumberedList(kPresetList, titles);
    if (imported)
        *imported = count;
    return written(ini);
}


// ---- Image presets ---------------------------------------------------------------------------

namespace {
const QString kImagePresetList = QStringLiteral("ImagePresets");
// The prefix differs from that of the size presets, so an image preset and a size preset can share
// a name without sharing a section.
QString imagePresetSection(const QString& name) { return QStringLiteral("Preset_") + name; }
}  // namespace

QStringList ReadImagePresetNames(const QString& iniFile)
{
    TSettingsFile iniStore(iniFile);
    QStringList names;
    iniStore.Ini().ReadNumberedList(kImagePresetList, names);
    return names;
}

// Each missing key falls back by itself, to 1024 x 768, "clWhite" and not transparent; an unknown
// name therefore gives a complete default preset and no error.
TImagePreset ReadImagePreset(const QString& iniFile, const QString& name)
{
    TSettingsFile iniStore(iniFile);
    const TBigIniFile& ini = iniStore.Ini();
    const QString s = imagePresetSection(name);
    TImagePreset p;
    p.Name = name;
    p.Width = ini.ReadInteger(s, kWidth, 1024);
    p.Height = ini.ReadInteger(s, kHeight, 768);
    p.BGColor = ini.ReadString(s, QStringLiteral("BGColor"), QStringLiteral("clWhite"));
    p.Transparent = ini.ReadBool(s, QStringLiteral("Transparent"), false);
    return p;
}

// Adds or overwrites, as SetSizePreset does, with the same title rules and the listed spelling
// kept. The colour is stored as the text given, without a check.
PresetResult SetImagePreset(const QString& iniFile, const TImagePreset& preset)
{
    TImagePreset p = preset;
    p.Name = p.Name.trimmed();
    if (PresetResult r = checkTitle(p.Name); !r.Ok())
        return r;
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    p.Name = listedName(ini, kImagePresetList, p.Name);
    const QString s = imagePresetSection(p.Name);
    ini.WriteInteger(s, kWidth, p.Width);
    ini.WriteInteger(s, kHeight, p.Height);
    ini.WriteString(s, QStringLiteral("BGColor"), p.BGColor);
    ini.WriteBool(s, QStringLiteral("Transparent"), p.Transparent);
    return written(ini);
}

PresetResult DeleteImagePreset(const QString& iniFile, const QString& name)
{
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList names;
    ini.ReadNumberedList(kImagePresetList, names);
    // List and section both use the trimmed name, matching how SetImagePreset stores it. An
    // unknown name is no error.
    names.removeIf([&](const QString& t) { return t.compare(name.trimmed(), Qt::CaseInsensitive) == 0; });
    ini.EraseSection(imagePresetSection(name.trimmed()));
    ini.WriteNumberedList(kImagePresetList, names);
    return written(ini);
}
