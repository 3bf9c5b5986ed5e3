#pragma once
// The slide-show editor's document: the show's rows (path, size, MD5) in order, its player
// options, EXE and about fields, its file name and modified flag. The editor tab shows it and
// sends it commands; tests drive it without a window.
//
// The rows are a file-list model, which views show as they are: sizes are known at once,
// digests come from its background service; results for rows removed meanwhile, or for a list
// that New or Clear replaced, are dropped.
#include <QObject>
#include <QVector>

#include "foundation/uFileListModel.h"
#include "uSlideShowDocument.h"

struct TSlideShowRow {
    QString Path;
    qint64 Size = -1;  // -1: the file could not be read when the row was added
    QString Md5;       // empty until its digest arrives (and for unreadable files)
};

class TSlideShowEditorDoc : public QObject {
    Q_OBJECT
public:
    explicit TSlideShowEditorDoc(QObject* parent = nullptr);
    ~TSlideShowEditorDoc() override;

    // The show file; empty while untitled.
    QString FileName() const { return m_fileName; }
    bool Modified() const { return m_modified; }
    void SetModified(bool modified);

    const recSlideShowOptions& Options() const { return m_options; }
    const recSlideShowExe& Exe() const { return m_exe; }
    const recSlideShowAbout& About() const { return m_about; }
    // Edits of the settings; a value that differs marks the show modified.
    void SetSettings(const recSlideShowOptions& options, const recSlideShowExe& exe, const recSlideShowAbout& about);
    // The settings with the row paths as the entries.
    TSlideShowDocument ToDocument() const;

    int Count() const { return m_list.rowCount(); }
    TSlideShowRow Row(int index) const;
    QStringList Paths() const { return m_list.Paths(); }
    // The rows as a model (Filename, Size (Bytes), MD5) for the views; edits go through the
    // document.
    TFileListModel* Model() { return &m_list; }
    const TFileListModel* Model() const { return &m_list; }

    // Reads the file: its settings replace the present ones and its entries are appended to
    // the rows already listed; the show is then modified exactly when rows were listed before.
    // A missing file gives the defaults; a file that cannot be read changes nothing.
    SlideShowResult Load(const QString& fileName);
    // Writes settings and rows (each path once) in one atomic save; on success the show is
    // tied to that file and unmodified, on failure nothing changes.
    SlideShowResult Save(const QString& fileName);
    // An untitled, unmodified show without rows and with default options; the EXE and about
    // fields keep their values.
    void New();

    // Appends a row unless a row has exactly that path; its MD5 follows in the background.
    // Marks the show modified when a row was added.
    bool AddFile(const QString& path);
    // Removes the rows at the given indices (any order); marks the show modified.
    void RemoveRows(const QList<int>& indices);
    // Removes every row; digests still on their way are dropped. Marks the show modified.
    void Clear();
    // Moves a row one place; false (and no change) when it cannot move.
    bool MoveRow(int from, int to);
    // Sorts the rows by path, case-sensitively; equal paths keep their order.
    void Sort(bool ascending);
    // Removes the rows whose file does not exist and returns how many went. Not a change of
    // the show: the modified flag stays as it is.
    int RemoveMissing();

    // True while digests are queued or being taken.
    bool DigestsPending() const { return m_list.IsWorking(); }

signals:
    // The rows were removed, reordered or replaced: views rebuild from Row().
    void rowsReset();
    void rowsAppended(int first, int count);
    // Digests arrived for these rows.
    void digestsChanged(const QVector<int>& rows);
    // A load or New replaced the settings.
    void settingsReplaced();
    void modifiedChanged(bool modified);
    // The last pending digest was committed (or dropped).
    void digestsFinished();

private:
    bool appendRows(const QStringList& paths);

    QString m_fileName;
    bool m_modified = false;
    recSlideShowOptions m_options;
    recSlideShowExe m_exe;
    recSlideShowAbout m_about;
    TFileListModel m_list;
};
