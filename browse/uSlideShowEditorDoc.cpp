#include "uSlideShowEditorDoc.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QTimer>
#include <algorithm>

#include "foundation/uFileUtils.h"
#include "foundation/uWorkPools.h"

namespace {
constexpr int kDigestBatch = 16;
}

TSlideShowEditorDoc::TSlideShowEditorDoc(QObject* parent)
    : QObject(parent), m_stop(std::make_shared<QAtomicInteger<int>>(0))
{
    // A fresh show starts from the defaults; the author is the current user.
    m_about.Author = GetLoginUserName();
}

TSlideShowEditorDoc::~TSlideShowEditorDoc()
{
    // The digests run on the program's I/O pool and hold nothing of this document: stopped,
    // they end at their next file (or when they start); their watchers go with this object.
    m_stop->storeRelaxed(1);
}

void TSlideShowEditorDoc::SetModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

void TSlideShowEditorDoc::SetSettings(const recSlideShowOptions& options, const recSlideShowExe& exe,
                                      const recSlideShowAbout& about)
{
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

QStringList TSlideShowEditorDoc::Paths() const
{
    QStringList out;
    out.reserve(m_rows.size());
    for (const TSlideShowRow& r : m_rows)
        out << r.Path;
    return out;
}

// ---------------------------------------------------------------------------------------------
// File

SlideShowResult TSlideShowEditorDoc::Load(const QString& fileName)
{
    TSlideShowDocument doc;
    const SlideShowResult r = doc.Load(fileName);
    if (r.Status == SlideShowStatus::ReadFailed)
        return r;
    const bool hadRows = !m_rows.isEmpty();
    m_fileName = fileName;
    m_options = doc.Options;
    m_exe = doc.Exe;
    m_about = doc.About;
    emit settingsReplaced();
    const int first = Count();
    for (const QString& f : doc.Files)
        appendRow(f);
    if (Count() > first)
        emit rowsAppended(first, Count() - first);
    // Rows already listed stay: what is shown then differs from the file and needs saving.
    SetModified(hadRows);
    return r;
}

SlideShowResult TSlideShowEditorDoc::Save(const QString& fileName)
{
    const SlideShowResult r = ToDocument().Save(fileName);
    if (!r.Ok())
        return r;
    m_fileName = fileName;
    SetModified(false);
    return r;
}

void TSlideShowEditorDoc::New()
{
    newGeneration();
    m_fileName.clear();
    m_options = recSlideShowOptions();
    m_rows.clear();
    m_index.clear();
    emit rowsReset();
    emit settingsReplaced();
    SetModified(false);
}

// ---------------------------------------------------------------------------------------------
// Rows

bool TSlideShowEditorDoc::appendRow(const QString& path)
{
    if (path.isEmpty() || m_index.contains(path))
        return false;
    TSlideShowRow row;
    row.Path = path;
    row.Size = FileSizeOf(path);
    m_index.insert(path, int(m_rows.size()));
    m_rows.append(row);
    if (row.Size >= 0)
        queueDigest(path);
    return true;
}

bool TSlideShowEditorDoc::AddFile(const QString& path)
{
    if (!appendRow(path))
        return false;
    emit rowsAppended(Count() - 1, 1);
    SetModified(true);
    return true;
}

void TSlideShowEditorDoc::rebuildIndex()
{
    m_index.clear();
    m_index.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        m_index.insert(m_rows[i].Path, i);
}

void TSlideShowEditorDoc::RemoveRows(const QList<int>& indices)
{
    QList<int> sorted = indices;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it)
        if (*it >= 0 && *it < m_rows.size())
            m_rows.removeAt(*it);
    rebuildIndex();
    emit rowsReset();
    SetModified(true);
}

void TSlideShowEditorDoc::Clear()
{
    newGeneration();
    m_rows.clear();
    m_index.clear();
    emit rowsReset();
    SetModified(true);
}

bool TSlideShowEditorDoc::MoveRow(int from, int to)
{
    if (from < 0 || from >= m_rows.size() || to < 0 || to >= m_rows.size() || from == to)
        return false;
    m_rows.move(from, to);
    rebuildIndex();
    emit rowsReset();
    SetModified(true);
    return true;
}

void TSlideShowEditorDoc::Sort(bool ascending)
{
    if (ascending)
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [](const TSlideShowRow& a, const TSlideShowRow& b) { return a.Path < b.Path; });
    else
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [](const TSlideShowRow& a, const TSlideShowRow& b) { return b.Path < a.Path; });
    rebuildIndex();
    emit rowsReset();
    SetModified(true);
}

int TSlideShowEditorDoc::RemoveMissing()
{
    const auto gone = std::remove_if(m_rows.begin(), m_rows.end(),
                                     [](const TSlideShowRow& r) { return !QFileInfo::exists(r.Path); });
    const int removed = int(m_rows.end() - gone);
    if (removed == 0)
        return 0;
    m_rows.erase(gone, m_rows.end());
    rebuildIndex();
    emit rowsReset();
    return removed;
}

// ---------------------------------------------------------------------------------------------
// Digests in the background

void TSlideShowEditorDoc::newGeneration()
{
    ++m_generation;
    m_pendingDigests.clear();
    // Work already started for the old list stops at its next file.
    m_stop->storeRelaxed(1);
    m_stop = std::make_shared<QAtomicInteger<int>>(0);
}

void TSlideShowEditorDoc::queueDigest(const QString& path)
{
    m_pendingDigests << path;
    if (!m_digestsQueued) {
        m_digestsQueued = true;
        QTimer::singleShot(0, this, &TSlideShowEditorDoc::startDigestJobs);
    }
}

void TSlideShowEditorDoc::startDigestJobs()
{
    m_digestsQueued = false;
    const QStringList pending = std::exchange(m_pendingDigests, {});
    for (qsizetype i = 0; i < pending.size(); i += kDigestBatch) {
        const QStringList batch = pending.mid(i, kDigestBatch);
        auto stop = m_stop;
        const quint64 generation = m_generation;
        auto* watcher = new QFutureWatcher<QVector<DigestRecord>>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
            --m_digestJobs;
            if (watcher->future().resultCount() > 0)  // none when dropped as the program ends
                applyDigests(generation, watcher->result());
            watcher->deleteLater();
            if (!DigestsPending())
                emit digestsFinished();
        });
        ++m_digestJobs;
        // Reading files is what limits the digests: they run on the program's I/O threads.
        watcher->setFuture(IOPool().Run([batch, stop] {
            QVector<DigestRecord> out;
            out.reserve(batch.size());
            for (const QString& p : batch) {
                if (stop->loadRelaxed())
                    break;
                out.append({p, FileMD5(p)});
            }
            return out;
        }));
    }
    if (pending.isEmpty() && !DigestsPending())
        emit digestsFinished();
}

void TSlideShowEditorDoc::applyDigests(quint64 generation, const QVector<DigestRecord>& records)
{
    // Results taken for a list that was replaced meanwhile are dropped, and so are those of
    // rows deleted meanwhile (they have no index any more).
    if (generation != m_generation)
        return;
    QVector<int> rows;
    for (const DigestRecord& r : records) {
        const int i = m_index.value(r.Path, -1);
        if (i < 0)
            continue;
        m_rows[i].Md5 = r.Md5;
        rows << i;
    }
    if (!rows.isEmpty())
        emit digestsChanged(rows);
}
