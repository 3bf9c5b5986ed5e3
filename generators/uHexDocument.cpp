/*
 * Keeps an edited file as a list of pieces, each pointing into the file on disk or into a buffer
 * of added bytes. An edit builds a new list with slice and append and installs it through
 * setPieces, which also refreshes the offsets and the size that reading depends on. Undo and redo
 * swap whole piece lists, so the added buffer may only grow while snapshots refer to it; it is
 * emptied together with them. Reads of the file go through a small block cache, and a save works
 * from a copied piece list with its own file handle.
 */
#include "uHexDocument.h"

#include "foundation/uAtomicWrite.h"

#include "foundation/uNativePath.h"

#include <QFile>
#include <algorithm>
#include <cstring>

namespace {
// The cache holds at most 64 blocks of 64 KiB, which is 4 MiB whatever the size of the file.
// Saving and searching advance in steps of 1 MiB.
constexpr qint64 kBlock = 64 * 1024;
constexpr int kMaxBlocks = 64;
constexpr qint64 kScanChunk = 1024 * 1024;

// Bytes outside A to Z stay as they are, so folding never changes the length and offsets found in
// folded data hold for the original.
inline uchar lowerAscii(uchar c) { return (c >= 'A' && c <= 'Z') ? uchar(c + 32) : c; }

QByteArray lowered(QByteArray b)
{
    for (char& c : b)
        c = char(lowerAscii(uchar(c)));
    return b;
}
}

THexDocument::THexDocument() = default;
THexDocument::~THexDocument() = default;

// Opens the file for reading and makes it the whole, unedited document.
HexResult THexDocument::adoptFile(const QString& path)
{
    // By the name's exact bytes: a listed file whose name is not UTF-8 opens too.
    auto file = std::make_unique<QFile>();
    // Opened into a local handle first, so a failure returns before a member has changed.
    QString error;
    if (!OpenFileForReading(*file, path, &error))
        return {HexStatus::Failed, error};
    m_file = std::move(file);
    m_fileName = path;
    m_fileSize = m_file->size();
    m_blocks.clear();
    m_added.clear();
    m_undo.clear();
    m_redo.clear();
    std::vector<Piece> p;
    // Pieces are kept longer than zero, so an empty file is an empty list.
    if (m_fileSize > 0)
        p.push_back({false, 0, m_fileSize});
    setPieces(std::move(p));
    return {};
}

HexResult THexDocument::Load(const QString& path)
{
    const TPathInfo fi = PathInfo(path);
    if (!fi.exists)
        return {HexStatus::Missing, QStringLiteral("File Doesn't Exist!")};
    if (fi.isDir)
        return {HexStatus::Failed, QStringLiteral("This is a folder, not a file.")};
    return adoptFile(path);
}

void THexDocument::Clear()
{
    m_file.reset();
    m_fileName.clear();
    m_fileSize = 0;
    m_blocks.clear();
    m_added.clear();
    m_undo.clear();
    m_redo.clear();
    setPieces({});
}

HexResult THexDocument::SaveTo(const QString& path, const std::function<void(qint64, qint64)>& progress)
{
    // A successful save ends in adoptFile, which also drops the undo and redo history, since those
    // snapshots refer to the former file and buffer.
    const HexResult r = SaveWriter().WriteTo(path, progress);
    return r.ok() ? AdoptSaved(path) : r;
}

THexDocument::Writer THexDocument::SaveWriter() const
{
    Writer w;
    // The byte array shares its data until one side changes it, so this copy is cheap and later
    // edits of the document do not reach the writer.
    w.m_pieces = m_pieces;
    w.m_added = m_added;
    w.m_size = m_size;
    if (m_file && m_file->isOpen()) {
        // A second open of the very file this document reads (also when it was renamed or
        // replaced since), with a position of its own.
        auto file = std::make_shared<QFile>(QStringLiteral("/proc/self/fd/") + QString::number(m_file->handle()));
        // A failure is kept in the writer and reported by WriteTo, as this method has no result to
        // return it in.
        if (file->open(QIODevice::ReadOnly))
            w.m_file = std::move(file);
        else
            w.m_error = QStringLiteral("The file could not be read again: ") + file->errorString();
    }
    return w;
}

HexResult THexDocument::Writer::WriteTo(const QString& path, const std::function<void(qint64, qint64)>& progress) const
{
    if (!m_error.isEmpty())
        return {HexStatus::Failed, m_error};
    TAtomicFile out(path);
    if (!out.Open())
        return {HexStatus::Failed, out.Result().message};
    // The output file's own message is fetched before Discard and preferred to the general reason.
    const auto fail = [&out](const QString& why) {
        const QString message = out.Result().message;
        out.Discard();
        return HexResult{HexStatus::Failed, message.isEmpty() ? why : message};
    };
    qint64 done = 0;
    for (const Piece& p : m_pieces) {
        for (qint64 at = 0; at < p.Length;) {
            const qint64 n = std::min(kScanChunk, p.Length - at);
            QByteArray chunk;
            if (p.Added) {
                chunk = m_added.mid(p.Start + at, n);
            } else {
                // Neighbouring pieces can lie anywhere in the file, so the position is set anew
                // for each chunk.
                if (!m_file || !m_file->seek(p.Start + at))
                    return fail(QStringLiteral("The file could not be read."));
                chunk = m_file->read(n);
                // A file that shrank behind our back reads as zeros, as the view shows it.
                if (chunk.size() < n)
                    chunk.append(QByteArray(n - chunk.size(), '\0'));
            }
            if (out.write(chunk) != chunk.size())
                return fail(QStringLiteral("The file could not be written."));
            at += n;
            done += n;
            if (progress)
                progress(done, m_size);
        }
    }
    const WriteResult written = out.Commit();
    if (!written)
        return {HexStatus::Failed, written.message};
    return {};
}

HexResult THexDocument::AdoptSaved(const QString& path)
{
    // Show the file just written; the old file stays readable through our handle until then.
    return adoptFile(path);
}

QByteArray THexDocument::readFile(qint64 offset, qint64 len) const
{
    QByteArray out;
    out.reserve(len);
    while (len > 0) {
        // Offset 70000 lies in block 1 at position 4464, so at most 61072 bytes come from it
        // before the loop goes on to block 2. In a file of 100000 bytes, block 1 should hold 34464
        // bytes, and a shorter read is filled up to that.
        const qint64 block = offset / kBlock;
        auto it = m_blocks.constFind(block);
        if (it == m_blocks.constEnd()) {
            // The whole cache is emptied when full, which is simpler than tracking the oldest
            // block. The iterator is set again by the insert below.
            if (m_blocks.size() >= kMaxBlocks)
                m_blocks.clear();
            QByteArray data;
            if (m_file && m_file->seek(block * kBlock))
                data = m_file->read(kBlock);
            // A file that shrank behind our back reads as zeros rather than failing.
            const qint64 want = std::min(kBlock, m_fileSize - block * kBlock);
            if (data.size() < want)
                data.append(QByteArray(want - data.size(), '\0'));
            it = m_blocks.insert(block, data);
        }
        const qint64 in = offset - block * kBlock;
        const qint64 n = std::min(len, qint64(it->size()) - in);
        if (n <= 0)
            break;
        out.append(it->constData() + in, n);
        offset += n;
        len -= n;
    }
    return out;
}

QByteArray THexDocument::readSource(const Piece& p, qint64 from, qint64 len) const
{
    if (p.Added)
        return m_added.mid(p.Start + from, len);
    return readFile(p.Start + from, len);
}

size_t THexDocument::pieceAt(qint64 offset) const
{
    // Finds the last piece starting at or before the offset: with starts 0, 100 and 103, offset
    // 100 gives piece 1. An empty list gives 0, so callers test the index against the list.
    const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
    return size_t(std::max<std::ptrdiff_t>(0, (it - m_starts.begin()) - 1));
}

QByteArray THexDocument::Read(qint64 offset, qint64 len) const
{
    QByteArray out;
    if (offset < 0 || offset >= m_size || len <= 0)
        return out;
    len = std::min(len, m_size - offset);
    out.reserve(len);
    for (size_t i = pieceAt(offset); i < m_pieces.size() && len > 0; ++i) {
        const Piece& p = m_pieces[i];
        // Only the first piece can be entered in its middle; from then on the offset equals the
        // piece's start and this is 0.
        const qint64 in = offset - m_starts[i];
        const qint64 n = std::min(len, p.Length - in);
        out.append(readSource(p, in, n));
        offset += n;
        len -= n;
    }
    return out;
}

void THexDocument::append(std::vector<Piece>& out, const Piece& p)
{
    if (p.Length <= 0)
        return;
    if (!out.empty()) {
        Piece& last = out.back();
        // Pieces that continue each other in the same source are joined. Bytes typed one after
        // another, such as added pieces 5 to 6 and 6 to 7, thus stay one piece instead of one per
        // key.
        if (last.Added == p.Added && last.Start + last.Length == p.Start) {
            last.Length += p.Length;
            return;
        }
    }
    out.push_back(p);
}

void THexDocument::slice(qint64 from, qint64 to, std::vector<Piece>& out) const
{
    if (from >= to)
        return;
    // Works from the current m_pieces and m_starts, so an edit must take its slices before it
    // calls setPieces.
    for (size_t i = pieceAt(from); i < m_pieces.size() && from < to; ++i) {
        const Piece& p = m_pieces[i];
        const qint64 in = from - m_starts[i];
        const qint64 n = std::min(to - from, p.Length - in);
        append(out, {p.Added, p.Start + in, n});
        from += n;
    }
}

void THexDocument::setPieces(std::vector<Piece> pieces)
{
    // The starts and the size are derived here and nowhere else, so the list should not be changed
    // by another way.
    m_pieces = std::move(pieces);
    m_starts.resize(m_pieces.size());
    qint64 at = 0;
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        m_starts[i] = at;
        at += m_pieces[i].Length;
    }
    m_size = at;
}

void THexDocument::pushUndo(qint64 offset)
{
    // Within a group only the first edit stores a snapshot, which is the state before the group.
    // Later edits add none, so one Undo goes back over them together.
    if (m_groupDepth > 0) {
        if (m_groupPushed)
            return;
        m_groupPushed = true;
    }
    m_undo.push_back({m_pieces, m_size, offset});
    m_redo.clear();
}

void THexDocument::BeginGroup()
{
    // Groups may nest; the outermost one decides when a new snapshot is due.
    if (m_groupDepth++ == 0)
        m_groupPushed = false;
}

void THexDocument::EndGroup()
{
    if (m_groupDepth > 0)
        --m_groupDepth;
}

void THexDocument::Replace(qint64 offset, qint64 removeLen, const QByteArray& data)
{
    // Out-of-range values are clamped, so overwriting past the end simply appends. An edit that
    // changes nothing leaves no undo step.
    offset = std::clamp<qint64>(offset, 0, m_size);
    removeLen = std::clamp<qint64>(removeLen, 0, m_size - offset);
    if (removeLen == 0 && data.isEmpty())
        return;
    pushUndo(offset);
    std::vector<Piece> out;
    out.reserve(m_pieces.size() + 2);
    slice(0, offset, out);
    if (!data.isEmpty()) {
        // The piece takes the buffer's present size as its start, so it must be made before the
        // data is appended.
        append(out, {true, qint64(m_added.size()), qint64(data.size())});
        m_added.append(data);
    }
    slice(offset + removeLen, m_size, out);
    setPieces(std::move(out));
}

void THexDocument::ReplaceMany(const std::vector<qint64>& offsets, qint64 len, const QByteArray& data)
{
    if (offsets.empty())
        return;
    pushUndo(offsets.front());
    // The data is stored once and each replacement points to the same bytes. Since at moves
    // forward from one hit to the next, the offsets must ascend.
    const qint64 addedAt = m_added.size();
    m_added.append(data);
    std::vector<Piece> out;
    qint64 at = 0;
    for (qint64 o : offsets) {
        slice(at, o, out);
        append(out, {true, addedAt, qint64(data.size())});
        at = o + len;
    }
    slice(at, m_size, out);
    setPieces(std::move(out));
}

qint64 THexDocument::Undo()
{
    if (m_undo.empty())
        return -1;
    Snapshot s = std::move(m_undo.back());
    m_undo.pop_back();
    // The present state moves to the other stack directly; pushUndo would clear the redo list.
    m_redo.push_back({m_pieces, m_size, s.Offset});
    setPieces(std::move(s.Pieces));
    return s.Offset;
}

qint64 THexDocument::Redo()
{
    if (m_redo.empty())
        return -1;
    Snapshot s = std::move(m_redo.back());
    m_redo.pop_back();
    m_undo.push_back({m_pieces, m_size, s.Offset});
    setPieces(std::move(s.Pieces));
    return s.Offset;
}

qint64 THexDocument::Find(const QByteArray& pattern, qint64 from, qint64 scopeStart, qint64 scopeEnd, bool backward,
                          bool caseSensitive) const
{
    const qint64 n = pattern.size();
    scopeStart = std::clamp<qint64>(scopeStart, 0, m_size);
    scopeEnd = std::clamp<qint64>(scopeEnd, scopeStart, m_size);
    if (n == 0 || scopeEnd - scopeStart < n)
        return -1;
    const QByteArray pat = caseSensitive ? pattern : lowered(pattern);
    if (!backward) {
        qint64 at = std::max(from, scopeStart);
        while (at + n <= scopeEnd) {
            // Each chunk carries n - 1 extra bytes, so a match across a boundary lies whole in one
            // of them. For a 4-byte pattern 1048579 bytes are read and the search advances by
            // 1048576.
            const qint64 len = std::min(kScanChunk + n - 1, scopeEnd - at);
            QByteArray chunk = Read(at, len);
            if (!caseSensitive)
                chunk = lowered(std::move(chunk));
            const qsizetype hit = chunk.indexOf(pat);
            if (hit >= 0)
                return at + hit;
            if (at + len >= scopeEnd)
                break;
            at += len - (n - 1);
        }
        return -1;
    }
    // Backward: the last match ending at or before from.
    qint64 end = std::min(from, scopeEnd);
    while (end - n >= scopeStart) {
        // The mirror of the forward scan: the next chunk ends n - 1 bytes into this one, so a
        // match across the edge is still seen once.
        const qint64 start = std::max(scopeStart, end - kScanChunk - (n - 1));
        QByteArray chunk = Read(start, end - start);
        if (!caseSensitive)
            chunk = lowered(std::move(chunk));
        // The start is given explicitly: searching from the end, a one-byte pattern would be
        // compared with the byte past the data as well (the terminating zero).
        const qsizetype hit = chunk.lastIndexOf(pat, chunk.size() - n);
        if (hit >= 0)
            return start + hit;
        if (start == scopeStart)
            break;
        end = start + (n - 1);
    }
    return -1;
}
