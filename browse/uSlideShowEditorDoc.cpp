#include "uSlideShowEditorDoc.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include "foundation/uFileUtils.h"

TSlideShowEditorDoc::TSlideShowEditorDoc(QObject* parent) : QObject(parent)
{
    // A fresh show starts from the defaults; the author is the current user.
    m_about.Author = GetLoginUserName();
    m_list.SetColumns({{FileField::FullPath, QStringLiteral("Filename"), {}},
                       {FileField::Size, QStringLiteral("Size (Bytes)"), Qt::AlignCenter, Qt::AlignCenter},
                       {FileField::MD5, QStringLiteral("MD5"), {}}});
    // Rows of missing files have to stay in the model: Row() reports them with size -1, and
    // RemoveMissing() takes them out on request.
    m_list.SetKeepMissing(true);
    m_list.SetMarkMissing(false);
    m_list.SetReadAll(true);
    // Passes on the model's changed range as single row numbers. Both ends are included, so a
    // change from row 2 to row 4 sends 2, 3, 4.
    connect(&m_list, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        QVector<int> rows;
        for (int r = from.row(); r <= to.row(); ++r)
            rows << r;
        emit digestsChanged(rows);
    });
    connect(&m_list, &TFileListModel::workingChanged, this, [this](bool working) {
        if (!working)
            emit digestsFinished();
    });
}

// Reads under way find no document when they come back and are dropped.
TSlideShowEditorDoc::~TSlideShowEditorDoc() = default;

void TSlideShowEditorDoc::SetModified(bool modified)
{
    // An unchanged flag sends no signal, so views hear about real transitions alone.
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

void TSlideShowEditorDoc::SetSettings(const recSlideShowOptions& options, const recSlideShowExe& exe,
                                      const recSlideShowAbout& about)
{
    // Compares the whole records, so a view may hand over all its fields after any edit without
    // marking an untouched show modified.
    if (options == m_options && exe == m_exe && about == m_about)
        return;
    m_options = options;
    m_exe = exe;
    m_about = about;
    SetModified(true);
}

TSlideShowDocument TSlideShowEditorDoc::ToDocument() const
{
    TSlideShowDocument doc;
    doc.Options = m_options;
    doc.Exe = m_exe;
    doc.About = m_about;
    doc.Files = Paths();
    return doc;
}

// Builds a snapshot by value. Size keeps -1 and Md5 stays empty unless the model has the
// properties; the digest is copied just when its bit says it was read.
TSlideShowRow TSlideShowEditorDoc::Row(int index) const
{
    TSlideShowRow row;
    row.Path = m_list.PathAt(index);
    if (!m_list.IsMissingRow(index)) {
        if (const FImageProperty* p = m_list.Properties(index)) {
            row.Size = p->FileSize;
            if (m_list.PartsRead(index) & PropMD5)
                row.Md5 = p->MD5;
        }
    }
    return row;
}

// ---------------------------------------------------------------------------------------------
// File

SlideShowResult TSlideShowEditorDoc::Load(const QString& fileName)
{
    TSlideShowDocument doc;
    const SlideShowResult r = doc.Load(fileName);
    // A file that can't be read leaves before any member changes. A missing file goes on, so its
    // name and the defaults are taken over.
    if (r.Status == SlideShowStatus::ReadFailed)
        return r;
    // Has to be taken before the append below, after which the count no longer tells whether rows
    // were there earlier.
    const bool hadRows = Count() > 0;
    m_fileName = fileName;
    m_options = doc.Options;
    m_exe = doc.Exe;
    m_about = doc.About;
    emit settingsReplaced();
    // Remembers where the new rows begin. With 3 rows listed and a file of 5 entries, one of them
    // already listed, the signal carries first 3 and count 4.
    const int first = Count();
    if (appendRows(doc.Files))
        emit rowsAppended(first, Count() - first);
    // Rows already listed stay: what is shown then differs from the file and needs saving.
    SetModified(hadRows);
    return r;
}

SlideShowResult TSlideShowEditorDoc::Save(const QString& fileName)
{
    // The name and the flag change after a successful write, so a failed save leaves the show tied
    // to its former file and still modified.
    const SlideShowResult r = ToDocument().Save(fileName);
    if (!r.Ok())
        return r;
    m_fileName = fileName;
    SetModified(false);
    return r;
}

void TSlideShowEditorDoc::New()
{
    m_fileName.clear();
    m_options = recSlideShowOptions();
    // The list is emptied before the signals go out, because views rebuild from the rows they find
    // then.
    m_list.Clear();
    emit rowsReset();
    emit settingsReplaced();
    SetModified(false);
}

// ---------------------------------------------------------------------------------------------
// Rows

bool TSlideShowEditorDoc::appendRows(const QStringList& paths)
{
    // Each path once, compared exactly.
    QStringList fresh;
    // RowOf finds paths already listed, but not repeats within the batch, which is added to the
    // model later; this set catches those.
    QSet<QString> seen;
    for (const QString& p : paths)
        if (!p.isEmpty() && m_list.RowOf(p) < 0 && !seen.contains(p)) {
            seen.insert(p);
            fresh << p;
        }
    m_list.AppendEntries(fresh);
    return !fresh.isEmpty();
}

bool TSlideShowEditorDoc::AddFile(const QString& path)
{
    if (!appendRows({path}))
        return false;
    // One row was added at the end, so its index is the new count less one.
    emit rowsAppended(Count() - 1, 1);
    SetModified(true);
    return true;
}

void TSlideShowEditorDoc::RemoveRows(const QList<int>& indices)
{
    m_list.RemoveRows(indices);
    emit rowsReset();
    SetModified(true);
}

void TSlideShowEditorDoc::Clear()
{
    // Unlike New, this keeps the file name and settings, so the show still belongs to its file.
    m_list.Clear();
    emit rowsReset();
    SetModified(true);
}

bool TSlideShowEditorDoc::MoveRow(int from, int to)
{
    // A move to the same place is refused before the model is asked, so it neither rebuilds views
    // nor marks the show modified.
    if (from == to || !m_list.MoveRow(from, to))
        return false;
    emit rowsReset();
    SetModified(true);
    return true;
}

void TSlideShowEditorDoc::Sort(bool ascending)
{
    // Row order is part of what is saved, so sorting counts as an edit.
    m_list.SortByPath(ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    emit rowsReset();
    SetModified(true);
}

int TSlideShowEditorDoc::RemoveMissing()
{
    const int removed = m_list.RemoveMissingRows();
    if (removed > 0)
        emit rowsReset();
    return removed;
}
