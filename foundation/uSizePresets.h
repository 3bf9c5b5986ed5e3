#pragma once
// Size presets: named target sizes in the main settings file, read and written here for every
// user (the settings page, the size-preset editor, the batch resizer, the image-resize dialog,
// the glyph maker and the new-image dialog).
//
// Layout: [SizePresets] is a numbered list of preset names in the order they were added; each
// preset has the section "SizePreset_<name>" with Width, Height and Dir (a relative sub-folder
// ending in "/"; files written elsewhere may end it in "\"). Names compare ignoring case, so
// one preset exists per name in any letter case. Export files (.vtSp) have the same layout.
//
// Every routine that takes a file name opens it, applies one change to it as it stands now
// and writes it back. Nothing here shows a dialog.
#include <QString>
#include <QStringList>

class TBigIniFile;

// Names that become INI section names or file names (size presets, categories, bookmark
// folders): empty when the name may be used, else why not.
QString StoredNameProblem(const QString& name);

// ---- Size presets ([SizePresets] and [SizePreset_<title>] of the main INI file) ------------
struct TSizePreset {
    QString Title;
    int Width = 0;
    int Height = 0;
    QString Dir;  // relative sub-folder with a trailing "/", or empty
};

enum class PresetStatus { Ok, Blank, Invalid, Exists, Missing, WriteFailed };
struct PresetResult {
    PresetStatus Status = PresetStatus::Ok;
    QString Message;
    bool Ok() const { return Status == PresetStatus::Ok; }
};

QStringList ReadSizePresetTitles(const QString& iniFile);
// Values of one preset; missing keys give 0, 0 and the title followed by "/".
TSizePreset ReadSizePreset(const QString& iniFile, const QString& title);
// Appends a new preset; a title listed already (any letter case) writes nothing.
PresetResult AddSizePreset(const QString& iniFile, const TSizePreset& preset);
// Writes the preset under its (possibly new) title in place of oldTitle; a renamed preset
// keeps its place in the list and its old section is erased. A new title that another preset
// already has is refused.
PresetResult SaveSizePreset(const QString& iniFile, const QString& oldTitle, const TSizePreset& preset);
PresetResult DeleteSizePreset(const QString& iniFile, const QString& title);
// Erases every preset section and the list.
PresetResult ClearSizePresets(const QString& iniFile);
// Writes every preset of the INI file into an export file of the same layout; an existing
// target is moved to the trash only once the new file is complete.
PresetResult ExportSizePresets(const QString& iniFile, const QString& target);
// Copies every preset of the export file into the INI file: new titles are appended to the
// list, presets of a title listed already (any letter case) take the imported values.
// Titles that could not be section names are skipped. *imported: presets copied.
PresetResult ImportSizePresets(const QString& iniFile, const QString& source, int* imported = nullptr);


// Adds the preset, or gives the preset listed under that name (any letter case) the values;
// withDir false leaves Dir as it is (the new-image dialog never touches it).
PresetResult SetSizePreset(const QString& iniFile, const TSizePreset& preset, bool withDir = true);
// Values of one preset with the caller's defaults for missing keys.
TSizePreset ReadSizePreset(const QString& iniFile, const QString& title, int defaultWidth, int defaultHeight,
                           const QString& defaultDir);

// The same reads on a store already open (the batch resize run reads a snapshot on a worker).
QStringList SizePresetTitles(const TBigIniFile& ini);
TSizePreset SizePresetOf(const TBigIniFile& ini, const QString& title, int defaultWidth, int defaultHeight,
                         const QString& defaultDir);

// ---- Image presets of the new-image dialog ([ImagePresets] and [Preset_<name>]) -------------
// A size and a background; names compare ignoring case like size presets.
struct TImagePreset {
    QString Name;
    int Width = 1024;
    int Height = 768;
    QString BGColor = QStringLiteral("clWhite");  // colour text ("clWhite", "$00FF8000")
    bool Transparent = false;
};

QStringList ReadImagePresetNames(const QString& iniFile);
// Missing keys read as 1024, 768, "clWhite" and not transparent.
TImagePreset ReadImagePreset(const QString& iniFile, const QString& name);
// Adds the preset, or gives the one listed under that name (any letter case) the values.
PresetResult SetImagePreset(const QString& iniFile, const TImagePreset& preset);
PresetResult DeleteImagePreset(const QString& iniFile, const QString& name);
