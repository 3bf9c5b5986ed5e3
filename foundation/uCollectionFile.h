#pragma once
// The collection file (".pzCollection"): an INI document of sections of images with
// properties for the collection, each section and each image. This is the one reader and
// writer of its sections and keys; Vistrel's collection documents, the repository, the quick
// popup and reports, and Murl's collection source all go through it, so they never disagree.
//
// Layout: [Properties], [Properties_Notes], [Properties_License], [Options], [Sections] (the
// numbered list of section keys), and per section key K: [K] (name, marker, tags, position,
// section properties), [K_Notes], [K_Contents] (numbered list of image paths) and one
// [K_<file name>] per image file name.
#include <QDate>
#include <QString>
#include <QStringList>

class TBigIniFile;

namespace CollectionKeys {
inline const QString Properties = QStringLiteral("Properties");
inline const QString PropertiesNotes = QStringLiteral("Properties_Notes");
inline const QString PropertiesLicense = QStringLiteral("Properties_License");
inline const QString Options = QStringLiteral("Options");
inline const QString Sections = QStringLiteral("Sections");
inline const QString ContentsSuffix = QStringLiteral("_Contents");
inline const QString NotesSuffix = QStringLiteral("_Notes");
}  // namespace CollectionKeys

// A section's marker, also the icon of its row.
enum SectionMarker : int { smNone = 0, smFavourite = 1, smNSFW = 2, smThumbsDown = 3 };

struct recCollectionProperties {
    QString Title, Author, EMail, Website, Copyright, Tags;
    QStringList Notes, License;  // kept beside the record; stored in their own sections
    QDate CreatedOn, ModifiedOn, PublishedOn;
    bool NSFW = false;
    QString GUID;
};

// The browser's record of a section plus the section properties of its dialog.
struct recSectionRecord {
    QString Key, Name;
    int ImageIndex = 0;   // SectionMarker
    int StateIndex = -1;
    QString Tags;
    int LastIndex = -1;
    QString LastCollection;
};

struct recSectionProperties {
    QString Author, Summary, Category, SubCategory;
    int Rating = 0;
    QString Featured, URL, Email, Desc, Bio, AssociatedDir, Copyright;
};

struct recImageProperties {
    QString Caption;
    int Rating = 0;
    int Width = 0, Height = 0;  // 0: not stored, measure from the file
    int ColorTag = -1;
    QString MD5;                // empty: not stored, measure from the file
    QString Description, Tags;
    bool operator==(const recImageProperties&) const = default;
};

// Dates: the date alone in the short date form of the user's locale, with a four-digit year
// (a two-digit year would not read back). Reading tries that form first, then the common
// day/month/year, month/day/year and ISO forms, so a file written under another locale still
// opens; a text that matches none gives def.
QString CollectionDateText(const QDate& date);
QDate ParseCollectionDate(const QString& text, const QDate& def);

// Reads [Properties] with the specified defaults (Notes and License are left alone).
void ReadCollectionProperties(const TBigIniFile& ini, recCollectionProperties& p);
// Writes [Properties] in the stored key order, with today as "ModifiedOn". The caller saves.
void WriteCollectionProperties(TBigIniFile& ini, const recCollectionProperties& p, const QDate& today = QDate::currentDate());

// Section keys in list order; names; contents with every entry made absolute against the
// collection's folder (entries may be relative and use "\" as written on Windows).
QStringList CollectionSectionKeys(const TBigIniFile& ini);
QString CollectionSectionName(const TBigIniFile& ini, const QString& key);
QStringList ReadCollectionContents(const TBigIniFile& ini, const QString& collectionFile, const QString& key);
QString CollectionEntryToPath(const QString& collectionFolder, const QString& entry);

// Sum of the "Count" of every listed section's contents; 0 without a file name.
int CountCollectionImages(const TBigIniFile& ini, const QString& fileName);
// "Count" of one section's contents read from the file on disk; -1 when missing.
int SectionImageCount(const QString& fileName, const QString& key);

recSectionRecord ReadSectionRecord(const TBigIniFile& ini, const QString& key);
// Writes "LastIndex", "ImageIndex", "StateIndex", "LastCollection" and "Tags" (upper-cased).
void WriteSectionState(TBigIniFile& ini, const recSectionRecord& s);
// Defaults for Author and Copyright come from the collection's properties.
recSectionProperties ReadSectionProperties(const TBigIniFile& ini, const QString& key, const recCollectionProperties& coll);
void WriteSectionProperties(TBigIniFile& ini, const QString& key, const recSectionProperties& p);

// The INI section holding one image's properties: key + "_" + the file name with extension.
QString ImagePropertiesSection(const QString& key, const QString& imagePath);
recImageProperties ReadImageProperties(const TBigIniFile& ini, const QString& key, const QString& imagePath);
// Writes the eight keys in stored order; multi-line texts are flattened to one line.
void WriteImageProperties(TBigIniFile& ini, const QString& key, const QString& imagePath, const recImageProperties& p);
// Data collected when an image is added: "Width", "Height", "Size" (64-bit), "MD5".
void WriteImageData(TBigIniFile& ini, const QString& key, const QString& imagePath, int width, int height, qint64 size,
                    const QString& md5);

// True when the text can stand as (part of) an INI section name: no line break, no "]".
bool IsStorableSectionName(const QString& name);
// A value on one line: each run of line breaks becomes one space.
QString FlattenToOneLine(const QString& text);
