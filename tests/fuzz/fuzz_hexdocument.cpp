// Drives the hex editor's document with edits, undo, redo, searches and a save decoded from the
// input, over a file made of the rest of the input, and checks every step against a plain
// byte array that undergoes the same edits.
#include "FuzzUtil.h"

#include "generators/uHexDocument.h"

#include <algorithm>
#include <vector>

namespace {

// Hands out the op bytes one at a time. Once they run out, byte() gives 0 instead of reading on,
// so an op cut short by the end of the input still gets all its operands.
struct Ops {
    const uint8_t* p;
    size_t n;
    size_t at = 0;
    bool more() const { return at < n; }
    unsigned byte() { return at < n ? p[at++] : 0; }
    unsigned word() { return byte() | (byte() << 8); }
};

// The plain search that THexDocument::Find is held to. It gives the start of the match or -1.
// Forward, a match must start at or after from; backward, it must end at or before from. For "abc"
// in "abcabc", forward from 1 gives 3, while backward from 5 starts trying at 2 and gives 0.
qint64 modelFind(const QByteArray& m, QByteArray pat, qint64 from, qint64 s, qint64 e, bool back, bool cs)
{
    const qint64 n = pat.size();
    // The caller's s may lie past the end and its e below zero on a small document, so both are
    // pulled into the model, with e no lower than s.
    s = std::clamp<qint64>(s, 0, m.size());
    e = std::clamp<qint64>(e, s, m.size());
    if (n == 0 || e - s < n)
        return -1;
    QByteArray hay = m;
    if (!cs) {
        hay = hay.toLower();  // ASCII only: QByteArray::toLower leaves bytes >= 0x80 alone
        pat = pat.toLower();
    }
    if (!back) {
        for (qint64 i = std::max(from, s); i + n <= e; ++i)
            if (memcmp(hay.constData() + i, pat.constData(), size_t(n)) == 0)
                return i;
        return -1;
    }
    for (qint64 i = std::min(from, e) - n; i >= s; --i)
        if (memcmp(hay.constData() + i, pat.constData(), size_t(n)) == 0)
            return i;
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace FuzzUtil;
    if (size < 2)
        return 0;
    const bool pad = data[0] & 1;  // puts the file's bytes across a block boundary of the reader
    // The second byte says how many of the following bytes are ops, at most 255; what is left
    // becomes the file's content.
    const size_t opLen = std::min<size_t>(data[1], size - 2);
    Ops ops{data + 2, opLen};
    QByteArray model = Bytes(data + 2 + opLen, size - 2 - opLen);
    // With the filler, the first seven content bytes sit at 65529 to 65535 and the eighth at
    // 65536.
    if (pad)
        model.prepend(QByteArray(65536 - 7, 'p'));
    const QString path = WriteInput(QStringLiteral("h.bin"), model);

    THexDocument doc;
    if (!doc.Load(path).ok())
        Fail("an existing file did not load");
    // Whole copies of the model, one per undo step. Undo and redo move the current model onto the
    // other stack and take the top of their own.
    std::vector<QByteArray> undo, redo;
    int depth = 0;
    bool pushed = false;
    // Must run before the model changes, as it stores the state to go back to. Inside a group only
    // the first edit stores one, so the whole group counts as a single step.
    auto edit = [&] {
        if (depth > 0) {
            if (pushed)
                return;
            pushed = true;
        }
        undo.push_back(model);
        redo.clear();
    };

    while (ops.more()) {
        const qint64 sz = model.size();
        switch (ops.byte() % 8) {
        case 0: {  // replace, insert or delete
            // With the filler, offsets gather around the boundary: a word of 48 gives 48 - 8 +
            // 65496 = 65536. Results outside the document are clamped to its ends.
            const qint64 off = std::clamp<qint64>(qint64(ops.word()) - 8 + (pad ? 65536 - 40 : 0), 0, sz);
            const qint64 rem = std::clamp<qint64>(ops.byte() % 24, 0, sz - off);
            const QByteArray ins(qsizetype(ops.byte() % 12), char('A' + ops.byte() % 26));
            // An edit that changes nothing is left out before edit(), so no undo step is expected
            // for it.
            if (rem == 0 && ins.isEmpty())
                break;
            edit();
            doc.Replace(off, rem, ins);
            model.replace(off, rem, ins);
            break;
        }
        case 1: {  // replace at several sorted, non-overlapping places
            const qint64 len = ops.byte() % 4;
            const QByteArray ins(qsizetype(ops.byte() % 4), 'z');
            std::vector<qint64> offs;
            qint64 at = ops.byte() % 16;
            // A zero gap makes neighbouring places touch, and with len 0 the same offset can occur
            // more than once.
            for (unsigned k = ops.byte() % 4; k > 0 && at + len <= sz; --k) {
                offs.push_back(at);
                at += len + ops.byte() % 16;
            }
            if (offs.empty())
                break;
            edit();
            doc.ReplaceMany(offs, len, ins);
            // The offsets refer to the bytes before the edit, so the model is changed from the
            // back. With offsets 2 and 5, len 1 and two bytes inserted, going forward would have
            // shifted the second place to 6.
            for (auto it = offs.rbegin(); it != offs.rend(); ++it)
                model.replace(*it, len, ins);
            break;
        }
        case 2:
            // A negative result means nothing was undone, which is right only when the model has
            // no step left either.
            if (doc.Undo() >= 0) {
                if (undo.empty())
                    Fail("undo did something with nothing to undo");
                redo.push_back(model);
                model = undo.back();
                undo.pop_back();
            } else if (!undo.empty())
                Fail("undo did nothing");
            break;
        case 3:
            if (doc.Redo() >= 0) {
                if (redo.empty())
                    Fail("redo did something with nothing to redo");
                undo.push_back(model);
                model = redo.back();
                redo.pop_back();
            } else if (!redo.empty())
                Fail("redo did nothing");
            break;
        case 4:
            doc.BeginGroup();
            // Only the outermost group starts a new step; a nested one joins it. A group without
            // edits adds no step.
            if (depth++ == 0)
                pushed = false;
            break;
        case 5:
            doc.EndGroup();
            // An end without a begin is allowed and leaves the depth at 0.
            depth = std::max(0, depth - 1);
            break;
        case 6: {  // search
            // Taken from the model so that matches are likely. A start equal to sz gives an empty
            // pattern, and the + 1 keeps the modulus above zero for an empty document.
            const QByteArray pat = model.mid(ops.word() % (sz + 1), 1 + ops.byte() % 4);
            const qint64 from = ops.word() % (sz + 2);
            const qint64 s = ops.byte() % 8, e = sz - ops.byte() % 8;
            const bool back = ops.byte() & 1, cs = ops.byte() & 1;
            if (getenv("FUZZ_DEBUG"))
                fprintf(stderr, "find pat=%s from=%lld s=%lld e=%lld back=%d cs=%d size=%lld doc=%lld model=%lld\n",
                        pat.toHex().constData(), from, s, e, back, cs, sz, doc.Find(pat, from, s, e, back, cs),
                        modelFind(model, pat, from, s, e, back, cs));
            if (doc.Find(pat, from, s, e, back, cs) != modelFind(model, pat, from, s, e, back, cs))
                Fail("a search found a different place");
            break;
        }
        default: {  // read a range
            const qint64 off = qint64(ops.word()) - 4;
            const qint64 len = ops.word();
            // A negative offset has to be tested here because mid() would return bytes from the
            // start for it. A length past the end is cut: 8 and 5 in ten bytes gives two.
            const QByteArray want = off < 0 || off >= sz ? QByteArray() : model.mid(off, len);
            if (doc.Read(off, len) != want)
                Fail("a read range differs");
            break;
        }
        }
        // Compared in full after every op, so a mismatch shows at the op that caused it.
        if (doc.Size() != model.size() || doc.Read(0, doc.Size()) != model)
            Fail("the document differs from the model");
        if (doc.CanUndo() != !undo.empty() || doc.CanRedo() != !redo.empty())
            Fail("undo or redo state differs");
    }
    // Runs on whatever state the ops left, even with a group still open, and checks that saving
    // left the document's own content alone.
    if (data[0] & 2) {
        const QString out = Scratch() + QStringLiteral("/h2.bin");
        if (!doc.SaveTo(out).ok())
            Fail("a save to the scratch folder failed");
        QFile f(out);
        if (!f.open(QIODevice::ReadOnly) || f.readAll() != model || doc.Read(0, doc.Size()) != model)
            Fail("the saved file differs from the document");
    }
    return 0;
}
