#pragma once
// TGalleryProject: one HTML gallery project (.vtGallery): the page texts, where pages and
// images go, the thumbnail settings, the layout, the CSS class names, the style sheet, the
// introduction and the ordered list of images with their captions. The gallery tab shows it
// and sends it commands; the export job takes a copy of its settings and rows.
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include "foundation/uAtomicWrite.h"

class TBigIniFile;

// The page layouts (stored as the combo index "Type").
enum class GalleryType : int { SimpleTabular = 0, ShadowedList = 1, ListViewTabular = 2, Framed = 3 };
// The layouts' captions, index = code.
QStringList GalleryTypeCaptions();

struct TGallerySettings {
    QString Title, SubTitle, Author, Copyright, Link, Email;
    QString Index = QStringLiteral("index.html");
    QString Output;  // output folder, with a trailing "/" once stored
    QString ImageDir = QStringLiteral("img/");
    QString ThumbDir = QStringLiteral("img/tb/");
    int TNWidth = 150, TNHeight = 150;  // 25..512
    bool GenerateThumbs = true, Prop = true;
    int Rows = 5;                       // 1..10
    int Cellspacing = 0, Cellpadding = 0, Border = 0;  // 0..100
    int Type = 0;                       // GalleryType
    QString TableClass, TRClass, TDClass, PClass, H1Class, H2Class, H3Class;
    QStringList Style;  // the style sheet lines
    QStringList Blub;   // the introduction lines (an HTML fragment)

    bool operator==(const TGallerySettings&) const = default;
    // Values brought into their ranges (files are not range-checked when read).
    void Clamp();
};

struct TGalleryRow {
    QString File;     // the image path as added
    QString Caption;
    int Width = 0, Height = 0;            // from the file header; 0 when unreadable
    int ThumbWidth = 0, ThumbHeight = 0;  // the size shown in the list
    bool operator==(const TGalleryRow&) const = default;
};

// The placeholder address of a new project.
extern const QString kGalleryPlaceholderEmail;

struct GalleryFileResult {
    enum class Status { Ok, Missing, ReadError, WriteError } status = Status::Ok;
    WriteStatus write = WriteStatus::Ok;  // how the file write ended (WriteError)
    QString message;
    bool ok() const { return status == Status::Ok; }
};

class TGalleryProject : public QObject {
    Q_OBJECT
public:
    explicit TGalleryProject(QObject* parent = nullptr);

    // An untitled project with the built-in settings; then the stored defaults of the last
    // saved project are applied (when given). Not modified, unless a stored default differs
    // from the built-in value. lastExportDir becomes the output folder.
    void NewFile(const TBigIniFile* defaults = nullptr, const QString& lastExportDir = QString());
    // Reads a project file. A missing or unreadable file leaves the project as it was.
    GalleryFileResult LoadFromFile(const QString& path);
    // Writes the project to path atomically, keeping keys and sections of an existing file
    // that this writer does not know. On success path becomes the file name and the project
    // is not modified; on failure nothing changes and the old file stays as it was.
    GalleryFileResult SaveToFile(const QString& path);
    // Applies the stored defaults of new projects that are present over the settings.
    void ApplyStoredDefaults(const TBigIniFile& ini);
    // The nine defaults of new projects (main settings, section "Settings").
    void WriteDefaults(TBigIniFile& ini) const;

    QString FileName() const { return m_fileName; }
    bool Modified() const { return m_modified; }
    void SetModified(bool modified);

    const TGallerySettings& Settings() const { return m_settings; }
    // Replaces the settings; modified when they differ.
    void SetSettings(const TGallerySettings& settings);

    const QVector<TGalleryRow>& Rows() const { return m_rows; }
    int RowCount() const { return int(m_rows.size()); }
    // A row from a path or a contents line ("file|caption|||||"). Only files with an image
    // extension that are not listed yet are added; true when a row was added.
    bool AddFile(const QString& line);
    // Adds many at once (file headers read in parallel); returns how many were added.
    int AddFiles(const QStringList& lines);
    // True when a row's file equals path ignoring ASCII letter case.
    bool IsListed(const QString& path) const;
    // Points the row at path and rereads its sizes (caption kept); false when path is not an
    // image file name (the row stays).
    bool RefreshRow(int row, const QString& path);
    // Rereads every row's thumbnail size (after a change of the box or of Prop).
    void RefreshThumbSizes();
    void SetCaption(int row, const QString& caption);
    // Removes the rows (any order, duplicates ignored).
    void DeleteRows(QList<int> rows);
    void ClearRows();
    // Swaps the row with its neighbour; false at the ends.
    bool MoveRow(int row, int delta);
    // Orders the rows by the text of a list column (0 file ... 5 caption, the numbers as the
    // list shows them), ascending or descending; rows with equal texts keep their order.
    void SortRows(int column, bool ascending);
    // The contents line stored for a row.
    static QString ContentsLine(const TGalleryRow& row);
    // The thumbnail size shown for an image of that size under the settings.
    static QSize ListThumbSize(QSize image, const TGallerySettings& s);

signals:
    // Settings or rows changed (any edit, load, new).
    void changed();
    void rowsChanged();
    void modifiedChanged(bool modified);

private:
    void setRowSizes(TGalleryRow& row, QSize size) const;
    void touch(bool rows);
    QString m_fileName;
    bool m_modified = false;
    TGallerySettings m_settings;
    QVector<TGalleryRow> m_rows;
};
