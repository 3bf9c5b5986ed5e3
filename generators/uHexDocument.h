#pragma once
// THexDocument: the bytes of one file as the hex editor edits them. The file itself is only
// read, in blocks and on demand, so files of any size open at once; edits are kept as a
// piece table over the file and an append-only buffer of new bytes. Nothing touches the file
// on disk until SaveTo, which writes a temporary file beside the target and renames it.
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

enum class HexStatus { Ok, Missing, Failed };

struct HexResult {
    HexStatus Status = HexStatus::Ok;
    QString Message;  // why it failed, when it did
    bool ok() const { return Status == HexStatus::Ok; }
};

class THexDocument {
    struct Piece {
        bool Added;      // from the buffer of new bytes, else from the file
        qint64 Start;    // offset in its source
        qint64 Length;
    };

public:
    // The bytes of the document as they stood when it was made, readable on another thread
    // while the document goes on being shown (it reads the file through a handle of its own).
    class Writer {
    public:
        // Writes all bytes to the path atomically: a temporary file beside it, renamed over it
        // only when complete. On failure the target is left as it was. progress(done, total)
        // is called between blocks.
        HexResult WriteTo(const QString& path, const std::function<void(qint64, qint64)>& progress = {}) const;
        qint64 Size() const { return m_size; }

    private:
        friend class THexDocument;
        std::vector<Piece> m_pieces;
        QByteArray m_added;
        std::shared_ptr<QFile> m_file;
        QString m_error;
        qint64 m_size = 0;
    };

    THexDocument();
    ~THexDocument();
    THexDocument(const THexDocument&) = delete;
    THexDocument& operator=(const THexDocument&) = delete;

    // Opens the file for reading. On failure the document is left as it was.
    HexResult Load(const QString& path);
    // An empty document with no file behind it.
    void Clear();
    // Writes all bytes to the path atomically. On success the document shows that file,
    // unchanged; on failure nothing of the document changes and the target is left as it was.
    // progress(done, total) is called between blocks.
    HexResult SaveTo(const QString& path, const std::function<void(qint64, qint64)>& progress = {});
    // SaveTo in two steps, for a save on another thread: the writer of the bytes as they stand,
    // and, once it has written the path, the document showing that file unchanged.
    Writer SaveWriter() const;
    HexResult AdoptSaved(const QString& path);

    QString FileName() const { return m_fileName; }
    qint64 Size() const { return m_size; }
    // Up to len bytes from offset (fewer at the end).
    QByteArray Read(qint64 offset, qint64 len) const;

    // Replaces removeLen bytes at offset by data: overwrite, insert (removeLen 0) and delete
    // (empty data) in one. Each call is one undo step unless a group is open.
    void Replace(qint64 offset, qint64 removeLen, const QByteArray& data);
    // Replaces len bytes at each of the sorted, non-overlapping offsets by data in one pass.
    void ReplaceMany(const std::vector<qint64>& offsets, qint64 len, const QByteArray& data);
    // Edits between BeginGroup and EndGroup undo as one step.
    void BeginGroup();
    void EndGroup();

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // Each returns the offset where the undone or redone change began, or -1 when nothing.
    qint64 Undo();
    qint64 Redo();

    // First offset in [scopeStart, scopeEnd) where pattern starts at or after from (forward),
    // or the last one that ends at or before from (backward); -1 when none. Without
    // caseSensitive, ASCII letters match either case.
    qint64 Find(const QByteArray& pattern, qint64 from, qint64 scopeStart, qint64 scopeEnd, bool backward,
                bool caseSensitive) const;

private:
    struct Snapshot {
        std::vector<Piece> Pieces;
        qint64 Size;
        qint64 Offset;  // where the change began
    };

    QByteArray readSource(const Piece& p, qint64 from, qint64 len) const;
    QByteArray readFile(qint64 offset, qint64 len) const;
    void pushUndo(qint64 offset);
    void setPieces(std::vector<Piece> pieces);
    HexResult adoptFile(const QString& path);
    // Appends the pieces covering [from, to) to out.
    void slice(qint64 from, qint64 to, std::vector<Piece>& out) const;
    static void append(std::vector<Piece>& out, const Piece& p);
    size_t pieceAt(qint64 offset) const;

    QString m_fileName;
    std::unique_ptr<QFile> m_file;
    qint64 m_fileSize = 0;
    QByteArray m_added;
    std::vector<Piece> m_pieces;
    std::vector<qint64> m_starts;  // document offset of each piece
    qint64 m_size = 0;
    std::vector<Snapshot> m_undo, m_redo;
    int m_groupDepth = 0;
    bool m_groupPushed = false;
    mutable QHash<qint64, QByteArray> m_blocks;  // cached blocks of the file by block number
};
