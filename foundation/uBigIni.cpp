/*
 * Holds an INI file as ordered sections whose lines stay raw bytes until they are read or edited,
 * so large files load and save cheaply. AppendBytes cuts the bytes into sections that point into
 * m_buffers, and a hash table over the section names finds them. The apply functions change
 * sections and report whether anything changed; the public writers add such changes to m_journal.
 * UpdateFile takes a lock, rereads the file, replays the journal on it, writes the result
 * atomically and adopts the merged sections. When the store does not stem from that file alone, it
 * is written whole instead.
 */
#include "uBigIni.h"

#include "uAtomicWrite.h"
#include "uTextUtils.h"

#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QStorageInfo>
#include <cerrno>
#include <cstring>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__GNUC__)
// Asks for the per-line lambda of AppendBytes to be inlined into the scanning loop; compilers
// without the attribute get an empty macro.
#define VISTREL_ALWAYS_INLINE __attribute__((always_inline))
#else
#define VISTREL_ALWAYS_INLINE
#endif

namespace {
// How a raw line ended.
enum class LineEnd { None, LF, CR, CRLF };

// Bit i set when byte i of the 64 bytes at p is CR or LF.
inline quint64 lineBreakMask64(const char* p)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    quint64 mask = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        // Each 16-byte step yields 16 bits, shifted to their place in the block. An LF at byte 20
        // is bit 4 of step 1, so it lands on bit 20 of the mask.
        const quint64 m = quint16(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        mask |= m << (16 * k);
    }
    return mask;
#else
    quint64 mask = 0;
    for (int i = 0; i < 64; ++i)
        if (p[i] == '\r' || p[i] == '\n')
            mask |= quint64(1) << i;
    return mask;
#endif
}

// Calls f(start, length, end) for every line of the bytes. Lines end at CR LF, LF or a lone CR.
template <typename F>
inline void forEachLine(const char* p, qsizetype n, F&& f)
{
    // pos is the start of the current line and outlives the 64-byte blocks, so a line may span any
    // number of them.
    qsizetype pos = 0;
    for (qsizetype base = 0; base < n; base += 64) {
        quint64 mask = 0;
        if (base + 64 <= n) {
            mask = lineBreakMask64(p + base);
        } else {
            // The last part, shorter than 64 bytes, is scanned bytewise because the block scan
            // would read past the end.
            for (qsizetype i = base; i < n; ++i)
                if (p[i] == '\r' || p[i] == '\n')
                    mask |= quint64(1) << (i - base);
        }
        while (mask) {
            const qsizetype e = base + qsizetype(__builtin_ctzll(mask));
            mask &= mask - 1;
            if (e < pos)
                continue;  // the LF of a CR LF already taken
            LineEnd end;
            qsizetype next;
            if (p[e] == '\n') {
                end = LineEnd::LF;
                next = e + 1;
            } else if (e + 1 < n && p[e + 1] == '\n') {
                // The LF is looked up in the text, not in the mask, so a pair split over two
                // blocks still counts as one. With CR at 63 and LF at 64, pos becomes 65 and the
                // LF's own bit is skipped in the next block.
                end = LineEnd::CRLF;
                next = e + 2;
            } else {
                end = LineEnd::CR;
                next = e + 1;
            }
            f(p + pos, e - pos, end);
            pos = next;
        }
    }
    // A last line without a break is still delivered. Text that ends with a break gives no extra
    // empty line.
    if (pos < n)
        f(p + pos, n - pos, LineEnd::None);
}

// Equal ignoring case; ASCII is compared here, anything else by Qt's case folding. Simple case
// folding keeps the UTF-16 length, so names of other lengths never match.
inline bool equalsIgnoringCase(QStringView a, QStringView b)
{
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = x[i], d = y[i];
        if (c == d)
            continue;
        // One non-ASCII unit on either side is enough to leave the decision to Qt, because such a
        // character can fold to an ASCII letter: the Kelvin sign U+212A equals "k".
        if ((c | d) >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        // The unsigned subtraction wraps for anything below "A", so one comparison covers the
        // range A to Z.
        if (unsigned(c - u'A') < 26u)
            c += 32;
        if (unsigned(d - u'A') < 26u)
            d += 32;
        if (c != d)
            return false;
    }
    return true;
}

// Empty lines and a line holding only Ctrl-Z carry nothing.
inline bool isBlankLine(const char* l, qsizetype len)
{
    return len == 0 || (len == 1 && l[0] == 26);
}

// Integer conversion: optional sign and decimal digits, or "$" and up to 8 hexadecimal
// digits (which may wrap into the negative half of 32 bits).
std::optional<int> parseInteger(QStringView t)
{
    // t is a view, so the rewritten text needs an owner that lives until the function returns.
    // "0x1F" becomes "$1F"; "-0x10" does not start with "0x", stays as it is and is refused at the
    // "x".
    QString replaced;
    if (t.size() >= 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X')) {
        replaced = QStringLiteral("$") + t.mid(2).toString();
        t = replaced;
    }
    bool neg = false;
    if (!t.isEmpty() && (t[0] == u'-' || t[0] == u'+')) {
        neg = t[0] == u'-';
        t = t.mid(1);
    }
    qint64 v = 0;
    if (!t.isEmpty() && t[0] == u'$') {
        t = t.mid(1);
        if (t.isEmpty() || t.size() > 8)
            return std::nullopt;
        for (QChar c : t) {
            const char16_t u = c.unicode();
            int digit;
            if (u >= u'0' && u <= u'9')
                digit = u - u'0';
            else if (u >= u'a' && u <= u'f')
                digit = u - u'a' + 10;
            else if (u >= u'A' && u <= u'F')
                digit = u - u'A' + 10;
            else
                return std::nullopt;
            v = v * 16 + digit;
        }
        // Eight digits fill exactly 32 bits: "$FFFFFFFF" is 4294967295 as read and becomes -1
        // here.
        v = qint32(quint32(v));
    } else {
        if (t.isEmpty())
            return std::nullopt;
        for (QChar c : t) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            v = v * 10 + (c.unicode() - u'0');
            // Checking after each digit keeps v far from overflow. 2147483648 itself must pass,
            // since "-2147483648" needs it; without the minus sign the final range check refuses
            // it.
            if (v > 2147483648LL)
                return std::nullopt;
        }
    }
    if (neg)
        v = -v;
    if (v < -2147483648LL || v > 2147483647LL)
        return std::nullopt;
    return int(v);
}

// Gives -1 for a line without "=", so callers must test for that before they use it as a length.
// Later "=" signs belong to the value.
inline qsizetype keyLength(const QString& line)
{
    return line.indexOf(u'=');
}

// A numbered-list key ("1", "2", ...): its number, else 0.
qint64 numberedKey(QStringView key)
{
    // A leading zero is refused because list keys are written by QString::number, so "01" is an
    // ordinary key. Ten digits fit easily into 64 bits.
    if (key.isEmpty() || key.size() > 10 || key[0] == u'0')
        return 0;
    qint64 v = 0;
    for (QChar c : key) {
        if (c < u'0' || c > u'9')
            return 0;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

// Entries a numbered list may claim beyond the lines its section holds; keeps a corrupt
// "Count" from filling memory with defaults.
constexpr int kMaxMissingListEntries = 65536;

bool readFileBytes(const QString& path, QByteArray& out, QString& error)
{
    QFile f(path);
    if (QFileInfo(path).isDir()) {
        error = QStringLiteral("Cannot read \"%1\": it is a folder").arg(path);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot open \"%1\": %2").arg(path, f.errorString());
        return false;
    }
    out = f.readAll();
    // readAll returns whatever it got, so a read that broke off shows only in the error state.
    // Without this check a partial file would pass as the whole one.
    if (f.error() != QFile::NoError) {
        error = QStringLiteral("Cannot read \"%1\": %2").arg(path, f.errorString());
        return false;
    }
    return true;
}
}

bool StringsEqual(const QStringList& a, const QStringList& b)
{
    return a == b;
}

bool operator==(const TCaseInsensitiveName& a, const TCaseInsensitiveName& b)
{
    return equalsIgnoringCase(a.Text, b.Text);
}

// Names that compare equal in equalsIgnoringCase must hash alike, so every character is folded
// first. Surrogate pairs are joined before folding, because a half on its own has no case.
// asciiNameHash repeats the ASCII part and has to change together with it.
size_t qHash(const TCaseInsensitiveName& key, size_t seed)
{
    size_t h = size_t(0xcbf29ce484222325ULL) ^ seed;
    const char16_t* p = reinterpret_cast<const char16_t*>(key.Text.utf16());
    const qsizetype n = key.Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c < 0x80) {
            if (c - u'A' < 26u)
                c += 32;
        } else {
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
                c = QChar::surrogateToUcs4(char16_t(c), p[i + 1]);
                ++i;
            }
            c = QChar::toCaseFolded(c);
        }
        h = (h ^ c) * size_t(0x100000001b3ULL);
    }
    return h;
}

namespace {
// qHash of TCaseInsensitiveName for a name given as bytes, when they are all ASCII (the
// UTF-16 units then equal the bytes); false for any other name.
inline bool asciiNameHash(const char* p, qsizetype n, size_t& out)
{
    // This is the start value of qHash with seed 0, the seed used wherever section names are
    // hashed. A different one would hide sections loaded from bytes from IndexOf.
    size_t h = size_t(0xcbf29ce484222325ULL);
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = uchar(p[i]);
        if (c >= 0x80)
            return false;
        if (c - u'A' < 26u)
            c += 32;
        h = (h ^ c) * size_t(0x100000001b3ULL);
    }
    out = h;
    return true;
}

// Spreads a name hash over the slot table: the top bits of a multiplicative mix.
inline size_t slotOf(size_t h, int shift)
{
    // The shift leaves as many top bits as the table needs: 16 slots use shift 60, which gives an
    // index from 0 to 15.
    return size_t((quint64(h) * 0x9E3779B97F4A7C15ULL) >> shift);
}
}

// ---- TIniSection ----

const QString& TIniSection::Name() const
{
    // The name is decoded on first use from bytes in the section list's buffer; a null m_rawName
    // means m_name holds it.
    if (m_rawName) {
        m_name = DecodeUtf8Lossless(m_rawName, m_rawNameSize);
        m_rawName = nullptr;
    }
    return m_name;
}

void TIniSection::SetName(const QString& name)
{
    m_name = name;
    // Otherwise the next Name() would decode the old bytes over the new name.
    m_rawName = nullptr;
}

void TIniSection::load() const
{
    // Turns the raw bytes into lines once; from then on m_lines is the content and the raw pointer
    // is dropped. Const readers come through here and change the section, so threads that share a
    // store need a lock of their own.
    if (m_loaded)
        return;
    // m_rawCount was counted by the same blank-line test, so the reserve fits exactly.
    m_lines.reserve(m_rawCount);
    forEachLine(m_raw, m_rawSize, [this](const char* l, qsizetype len, LineEnd) {
        if (!isBlankLine(l, len))
            m_lines.append(DecodeUtf8Lossless(l, len));
    });
    m_loaded = true;
    m_raw = nullptr;
    m_rawSize = 0;
}

const QStringList& TIniSection::Lines() const
{
    load();
    return m_lines;
}

QStringList& TIniSection::EditLines()
{
    // The key index is not touched here. After adding one line at the end a caller calls
    // LineAppended, and after removing or reordering lines KeysChanged, or FindKey would return
    // wrong positions. Replacing a line under the same key needs neither.
    load();
    return m_lines;
}

// Returns the position of the first line with the key, ignoring case, or -1. Sections of up to 16
// lines are scanned directly; longer ones use a hash index built on the first search.
int TIniSection::FindKey(QStringView key) const
{
    load();
    const qsizetype n = m_lines.size();
    if (key.contains(u'='))
        return -1;  // a line's key ends at its first "="
    if (n <= 16) {
        // A line matches when the key's length of text equals the key and "=" follows it.
        const qsizetype k = key.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QString& line = m_lines[i];
            // For key "Count" and line "count=3", k is 5, line[5] is "=" and the first five
            // characters match.
            if (line.size() > k && line[k] == u'=' && equalsIgnoringCase(QStringView(line).left(k), key))
                return int(i);
        }
        return -1;
    }
    if (!m_keyIndexValid) {
        m_keyIndex.clear();
        m_keyIndex.reserve(n);
        for (qsizetype i = 0; i < n; ++i) {
            const qsizetype eq = keyLength(m_lines[i]);
            if (eq < 0)
                continue;
            // Positions are stored plus one because a fresh entry is 0. That marks a key as new,
            // lets the first of several equal keys win, and turns a missing key into -1 at the
            // return below.
            int& slot = m_keyIndex[TCaseInsensitiveName{m_lines[i].left(eq)}];
            if (slot == 0)
                slot = int(i) + 1;
        }
        m_keyIndexValid = true;
    }
    return m_keyIndex.value(TCaseInsensitiveName{key.toString()}, 0) - 1;
}

// Keeps a built index usable after exactly one line was added at the end. Without an index there
// is nothing to do, since FindKey builds it from all lines when needed.
void TIniSection::LineAppended()
{
    if (!m_keyIndexValid)
        return;
    const QString& line = m_lines.back();
    const qsizetype eq = keyLength(line);
    if (eq < 0)
        return;
    int& slot = m_keyIndex[TCaseInsensitiveName{line.left(eq)}];
    if (slot == 0)
        slot = int(m_lines.size());
}

void TIniSection::AppendFileForm(QByteArray& out) const
{
    // A section without lines is left out of the file, header included.
    if (LineCount() == 0)
        return;
    out += '[';
    if (m_rawName)
        out.append(m_rawName, m_rawNameSize);
    else
        AppendUtf8Lossless(out, m_name);
    out += "]\r\n";
    // Canonical bytes already have the written form, closing empty line included, so they are
    // copied in one piece and the line break at the end must be skipped.
    if (!m_loaded && m_rawCanonical) {
        out.append(m_raw, m_rawSize);
        return;
    }
    if (!m_loaded) {
        // Untouched lines are copied as bytes without decoding; just their line ends are made CR
        // LF and blank lines dropped.
        forEachLine(m_raw, m_rawSize, [&out](const char* l, qsizetype len, LineEnd) {
            if (!isBlankLine(l, len)) {
                out.append(l, len);
                out += "\r\n";
            }
        });
    } else {
        for (const QString& l : m_lines) {
            AppendUtf8Lossless(out, l);
            out += "\r\n";
        }
    }
    out += "\r\n";
}

// ---- TSectionList ----

TIniSection* TSectionList::newSection(size_t nameHash)
{
    // m_sections keeps pointers into the pool, so the pool must be a container that leaves its
    // elements in place as it grows. m_hashes runs parallel to m_sections, and both must be
    // changed together.
    m_pool.emplace_back();
    TIniSection* s = &m_pool.back();
    s->m_nameHash = nameHash;
    m_sections.push_back(s);
    m_hashes.push_back(nameHash);
    return s;
}

int TSectionList::IndexOf(const QString& name) const
{
    // The slots hold positions in m_sections, so a deletion makes the whole table stale; it is
    // rebuilt at the next search.
    if (!m_indexValid)
        rebuildIndex();
    if (m_slots.empty())
        return -1;
    const size_t h = qHash(TCaseInsensitiveName{name}, 0);
    const quint32 tag = quint32(h);
    const size_t mask = m_slots.size() - 1;
    // Probes slot after slot until the name or an empty slot turns up. The table is kept at most
    // half full, so an empty slot exists and the loop ends. Comparing the tag and the full hash
    // first avoids decoding names that cannot match.
    for (size_t i = slotOf(h, m_slotShift);; i = (i + 1) & mask) {
        const Slot slot = m_slots[i];
        if (slot.idx < 0)
            return -1;
        if (slot.tag != tag)
            continue;
        if (m_hashes[size_t(slot.idx)] == h && equalsIgnoringCase(m_sections[size_t(slot.idx)]->Name(), name))
            return slot.idx;
    }
}

int TSectionList::IndexOfExact(const QString& name) const
{
    // If no name matches when case is ignored, none can match exactly either.
    const int first = IndexOf(name);
    if (first < 0 || m_sections[size_t(first)]->Name() == name)
        return first;
    // Only the first of names equal but for case is indexed: look at the later ones.
    const size_t h = m_hashes[size_t(first)];
    for (size_t i = size_t(first) + 1; i < m_sections.size(); ++i)
        if (m_hashes[i] == h && m_sections[i]->Name() == name)
            return int(i);
    return -1;
}

void TSectionList::indexSection(int i) const
{
    // Keeps at least half the slots empty: with 16 slots and 8 names in them, a ninth gives 18 >
    // 16 and forces a rebuild. rebuildIndex sizes the table by the section count, so its own calls
    // back to this method do not come here again.
    if ((size_t(m_distinct) + 1) * 2 > m_slots.size()) {
        rebuildIndex();  // grows the table; section i is entered with the others
        return;
    }
    // The hash comes from the compact array: the sections themselves are rarely in cache here.
    const size_t h = m_hashes[size_t(i)];
    const quint32 tag = quint32(h);
    const size_t mask = m_slots.size() - 1;
    for (size_t k = slotOf(h, m_slotShift);; k = (k + 1) & mask) {
        Slot& slot = m_slots[k];
        if (slot.idx < 0) {
            slot.tag = tag;
            slot.idx = i;
            ++m_distinct;
            return;
        }
        if (slot.tag != tag)
            continue;
        // A repeated name gets no slot and is not counted, so m_distinct falls below the section
        // count. RemoveDuplicates uses that difference to see that there are duplicates.
        if (m_hashes[size_t(slot.idx)] == h
            && equalsIgnoringCase(m_sections[size_t(slot.idx)]->Name(), m_sections[size_t(i)]->Name()))
            return;  // an earlier section has the name
    }
}

int TSectionList::Append(const QString& name)
{
    TIniSection* s = newSection(qHash(TCaseInsensitiveName{name}, 0));
    s->SetName(name);
    const int idx = int(m_sections.size()) - 1;
    if (m_indexValid)
        indexSection(idx);
    return idx;
}

void TSectionList::Delete(int i)
{
    TIniSection* s = m_sections[size_t(i)];
    m_sections.erase(m_sections.begin() + i);
    m_hashes.erase(m_hashes.begin() + i);
    // The object stays in the pool until Clear; its lines go now.
    s->m_lines = QStringList();
    s->m_keyIndex.clear();
    s->m_loaded = true;
    s->m_raw = nullptr;
    s->m_rawSize = 0;
    m_indexValid = false;
}

void TSectionList::Clear()
{
    // Sections point into m_buffers and m_sections points into the pool, so all of them have to go
    // together.
    m_sections.clear();
    m_hashes.clear();
    m_pool.clear();
    m_buffers.clear();
    m_slots.clear();
    // No shift is made with 64: IndexOf returns early on an empty table, and indexSection rebuilds
    // it before probing.
    m_slotShift = 64;
    m_distinct = 0;
    m_indexValid = true;
}

void TSectionList::rebuildIndex() const
{
    size_t size = 16;
    int bits = 4;
    // The size stays a power of two because probing wraps with a mask. 100 sections need at least
    // 202 slots and get 256, so bits is 8 and the shift 56.
    while (size < m_sections.size() * 2 + 2) {
        size *= 2;
        ++bits;
    }
    m_slots.assign(size, Slot{});
    m_slotShift = 64 - bits;
    m_distinct = 0;
    m_indexValid = true;
    // Going in order gives the slot of a repeated name to its earliest section.
    for (size_t i = 0; i < m_sections.size(); ++i)
        indexSection(int(i));
}

bool TSectionList::RemoveDuplicates(const std::function<bool(const QString&, const QStringList&, const QStringList&)>& handler,
                                    bool exactNames)
{
    if (m_sections.size() < 2)
        return false;
    if (!m_indexValid)
        rebuildIndex();
    // As many distinct names as sections means no duplicates, whichever way names are compared, so
    // the usual file costs nothing more.
    if (size_t(m_distinct) == m_sections.size())
        return false;
    // Of each group of equal names the earliest survives, unless the handler prefers the other.
    QHash<TCaseInsensitiveName, size_t> keeper;
    QHash<QString, size_t> exactKeeper;
    std::vector<bool> drop(m_sections.size(), false);
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const QString& name = m_sections[i]->Name();
        size_t* found = nullptr;
        if (exactNames) {
            auto it = exactKeeper.find(name);
            if (it == exactKeeper.end()) {
                exactKeeper.insert(name, i);
                continue;
            }
            found = &it.value();
        } else {
            auto it = keeper.find(TCaseInsensitiveName{name});
            if (it == keeper.end()) {
                keeper.insert(TCaseInsensitiveName{name}, i);
                continue;
            }
            found = &it.value();
        }
        size_t survivor = *found;
        size_t loser = i;
        // The handler gets the name, the lines of the current keeper and those of the later
        // section; true keeps the keeper. If sections 0, 3 and 5 share a name and it answers false
        // at 3, section 0 is dropped and 5 is compared with 3. The survivor stays at its own place
        // in the order.
        if (handler && !handler(m_sections[survivor]->Name(), m_sections[survivor]->Lines(), m_sections[loser]->Lines()))
            std::swap(survivor, loser);
        drop[loser] = true;
        *found = survivor;
    }
    if (std::find(drop.begin(), drop.end(), true) == drop.end())
        return false;  // names differ only in case and are compared exactly
    std::vector<TIniSection*> kept;
    std::vector<size_t> keptHashes;
    kept.reserve(m_sections.size());
    keptHashes.reserve(m_sections.size());
    for (size_t i = 0; i < m_sections.size(); ++i) {
        if (!drop[i]) {
            kept.push_back(m_sections[i]);
            keptHashes.push_back(m_hashes[i]);
        } else {
            m_sections[i]->m_lines = QStringList();  // the loser's lines are lost
            m_sections[i]->m_loaded = true;
            m_sections[i]->m_raw = nullptr;
        }
    }
    m_sections = std::move(kept);
    m_hashes = std::move(keptHashes);
    m_indexValid = false;
    return true;
}

void TSectionList::AppendBytes(QByteArray bytes)
{
    if (bytes.isEmpty())
        return;
    // The list owns the bytes until Clear, and they must not be changed, because unloaded sections
    // and names point into them.
    m_buffers.push_back(std::move(bytes));
    const QByteArray& buf = m_buffers.back();
    const char* p = buf.constData();
    const qsizetype n = buf.size();
    const size_t firstNew = m_sections.size();

    TIniSection* current = nullptr;
    bool sawBlank = false;
    // Closes the open section at the start of the next header or at the end of the bytes. One
    // without content lines is marked loaded at once, and one without a closing blank line is not
    // canonical.
    auto finish = [&](const char* end) {
        if (!current)
            return;
        current->m_rawSize = end - current->m_raw;
        current->m_rawCanonical = current->m_rawCanonical && sawBlank;
        current->m_loaded = current->m_rawCount == 0;
        if (current->m_loaded) {
            current->m_raw = nullptr;
            current->m_rawSize = 0;
        }
    };
    forEachLine(p, n, [&](const char* l, qsizetype len, LineEnd end) VISTREL_ALWAYS_INLINE {
        const qsizetype endLen = end == LineEnd::CRLF ? 2 : end == LineEnd::None ? 0 : 1;
        // A header must start with "[" and end with "]" with nothing around them, so " [a]" is an
        // ordinary line. "[]" opens a section with an empty name.
        if (len >= 2 && l[0] == '[' && l[len - 1] == ']') {
            finish(l);
            // ASCII names stay undecoded until used; their hash comes straight from the bytes.
            size_t h;
            if (asciiNameHash(l + 1, len - 2, h)) {
                current = newSection(h);
                current->m_rawName = l + 1;
                current->m_rawNameSize = len - 2;
            } else {
                const QString name = DecodeUtf8Lossless(l + 1, len - 2);
                current = newSection(qHash(TCaseInsensitiveName{name}, 0));
                current->SetName(name);
            }
            current->m_raw = l + len + endLen;
            current->m_rawCount = 0;
            current->m_rawCanonical = true;
            current->m_loaded = false;
            sawBlank = false;
            return;
        }
        if (!current)
            return;  // lines before the first header belong to no section
        if (!isBlankLine(l, len)) {
            ++current->m_rawCount;
            // Canonical means that each line ends in CR LF and exactly one empty line follows the
            // last. "a=1" CR LF CR LF qualifies; content after the blank line, a second blank
            // line, a lone LF or a Ctrl-Z line does not.
            if (sawBlank || end != LineEnd::CRLF)
                current->m_rawCanonical = false;
        } else {
            if (sawBlank || len != 0 || end != LineEnd::CRLF)
                current->m_rawCanonical = false;
            sawBlank = true;
        }
    });
    finish(p + n);
    if (m_indexValid) {
        // Room for all new sections is checked at once, so a large file leads to one rebuild
        // instead of repeated growth.
        if (size_t(m_distinct + int(m_sections.size() - firstNew)) * 2 > m_slots.size())
            rebuildIndex();
        else
            for (size_t i = firstNew; i < m_sections.size(); ++i)
                indexSection(int(i));
    }
}

// ---- TBigIniFile ----

TBigIniFile::TBigIniFile(const QString& fileName)
{
    SetFileName(fileName);
}

TBigIniFile::~TBigIniFile()
{
    // Pending changes are saved on destruction, but the outcome is not reported; a caller that
    // must know it calls UpdateFile first.
    UpdateFile();
}

void TBigIniFile::SetFileName(const QString& fileName)
{
    // Pending changes belong to the old name, so they are saved before the content is cleared and
    // the name replaced.
    UpdateFile();
    Clear();
    m_fileName = fileName;
    m_loadFailed = false;
    if (!fileName.isEmpty())
        AppendFromFile(fileName);
    // Loading may set the flag by removing duplicate sections; that alone should not cause a save.
    m_hasChanged = false;
    m_journal.clear();
    // Memory and file now agree with an empty journal, so later changes can be merged. After a
    // failed load UpdateFile thus reads the file again, and while that fails nothing is written
    // over it.
    m_journalComplete = true;
}

void TBigIniFile::Clear()
{
    m_sections.Clear();
    m_currentSection = 0;
    m_journal.clear();
    // The journal cannot express that everything was dropped, so the next save writes this store
    // whole instead of merging.
    m_journalComplete = false;
}

bool TBigIniFile::anyLoadOption() const
{
    return SkipCommentLines || SkipLinesWithoutValue || TrimAroundEquals || StripValueQuotes || TrimLineEnds;
}

void TBigIniFile::parseInto(QByteArray bytes)
{
    // With the byte order mark left in, the first line would not begin with "[" and its section
    // would be lost.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const int first = m_sections.Count();
    m_sections.AppendBytes(std::move(bytes));
    // Filtering decodes every line of the new sections, so it is skipped entirely when no option
    // is set and the sections stay raw.
    if (anyLoadOption()) {
        for (int si = first; si < m_sections.Count(); ++si) {
            TIniSection& s = m_sections.At(si);
            QStringList& lines = s.EditLines();
            QStringList kept;
            kept.reserve(lines.size());
            for (QString line : std::as_const(lines)) {
                if (SkipCommentLines && line.startsWith(u';'))
                    continue;
                qsizetype eq = line.indexOf(u'=');
                // "a = 1" becomes "a=1". The "=" has moved left, so eq must follow it for the
                // quote test below. A line that starts with "=" is left alone.
                if (TrimAroundEquals && eq > 0) {
                    qsizetype a = eq;
                    while (a > 0 && (line[a - 1] == u' ' || line[a - 1] == u'\t'))
                        --a;
                    qsizetype b = eq + 1;
                    while (b < line.size() && (line[b] == u' ' || line[b] == u'\t'))
                        ++b;
                    line = line.left(a) + u'=' + line.mid(b);
                    eq = a;
                }
                // The value needs two characters, so a lone quote stays. For a="x", size 5 and eq
                // 1, one character from position 3 is kept, giving a=x.
                if (StripValueQuotes && eq > 0 && line.size() - eq - 1 >= 2) {
                    const QChar q = line[eq + 1];
                    if (q == line.back() && (q == u'"' || q == u'\''))
                        line = line.left(eq + 1) + line.mid(eq + 2, line.size() - eq - 3);
                }
                if (TrimLineEnds) {
                    while (!line.isEmpty() && line.back().unicode() < 33)
                        line.chop(1);
                }
                if (SkipLinesWithoutValue && !line.contains(u'='))
                    continue;
                kept.append(line);
            }
            lines = kept;
            // Lines may have gone or changed their keys, so an index built earlier no longer fits.
            s.KeysChanged();
        }
    }
    if (m_sections.RemoveDuplicates(OnDuplicateSection, ExactSectionNames))
        m_hasChanged = true;
}

bool TBigIniFile::AppendFromFile(const QString& fileName)
{
    m_currentSection = 0;
    // A missing file counts as success and adds nothing, so a store can be opened before its file
    // exists.
    if (!QFileInfo::exists(fileName))
        return true;
    QByteArray bytes;
    if (!readFileBytes(fileName, bytes, m_lastError)) {
        if (fileName == m_fileName)
            m_loadFailed = true;
        return false;
    }
    const bool hadSections = m_sections.Count() > 0;
    parseInto(std::move(bytes));
    // Replaying the journal is right only if the store was filled from its own file alone. After
    // mixing in other content the save has to write everything.
    if (hadSections || QFileInfo(fileName).absoluteFilePath() != QFileInfo(m_fileName).absoluteFilePath())
        m_journalComplete = false;
    return true;
}

void TBigIniFile::AppendFromBytes(const QByteArray& bytes)
{
    m_currentSection = 0;
    parseInto(bytes);
    m_journalComplete = false;
}

int TBigIniFile::indexOfSection(const QString& section) const
{
    return ExactSectionNames ? m_sections.IndexOfExact(section) : m_sections.IndexOf(section);
}

TIniSection* TBigIniFile::findSection(const QString& section, bool create)
{
    int i = indexOfSection(section);
    if (i < 0) {
        if (!create)
            return nullptr;
        i = m_sections.Append(section);
    }
    m_currentSection = i;
    return &m_sections.At(i);
}

const TIniSection* TBigIniFile::findSection(const QString& section) const
{
    const int i = indexOfSection(section);
    if (i < 0)
        return nullptr;
    m_currentSection = i;
    return &m_sections.At(i);
}

QString TBigIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const TIniSection* s = findSection(section);
    if (!s)
        return def;
    const int li = s->FindKey(key);
    if (li < 0)
        return def;
    const QString& line = s->Lines()[li];
    // A present key with nothing after "=" gives an empty string, not the default.
    return line.mid(keyLength(line) + 1);
}

bool TBigIniFile::ValueExists(const QString& section, const QString& key) const
{
    const TIniSection* s = findSection(section);
    return s && s->FindKey(key) >= 0;
}

// Returns whether the content changed. Writing the value already there leaves both m_hasChanged
// and the journal alone, so it causes no save.
bool TBigIniFile::applyWrite(const QString& section, const QString& key, const QString& value)
{
    TIniSection* s = findSection(section, true);
    QString line = key + u'=' + value;
    const int li = s->FindKey(key);
    if (li < 0) {
        s->EditLines().append(std::move(line));
        s->LineAppended();
    } else if (s->Lines()[li] != line) {
        // Same key ignoring case, so the key index stays valid.
        s->EditLines()[li] = std::move(line);
    } else {
        return false;
    }
    m_hasChanged = true;
    return true;
}

void TBigIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // An empty key erases the whole section; if section and value are empty as well, the call
    // saves the file instead.
    if (key.isEmpty()) {
        if (section.isEmpty() && value.isEmpty())
            UpdateFile();
        else
            EraseSection(section);
        return;
    }
    if (applyWrite(section, key, value))
        m_journal.push_back(Op{OpKind::Write, section, key, value, {}});
}

int TBigIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    // A missing key reads as empty text, which parseInteger refuses, so it gives the default just
    // as malformed text does.
    return parseInteger(ReadString(section, key, QString())).value_or(def);
}

void TBigIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

bool TBigIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    // Any integer but 0 is true. Text such as "yes" is no integer and gives the default.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TBigIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TBigIniFile::ReadSection(const QString& section, QStringList& keys) const
{
    const TIniSection* s = findSection(section);
    if (!s)
        return;
    for (const QString& line : s->Lines()) {
        const qsizetype eq = keyLength(line);
        // A line without "=" still adds an empty entry, so the entries match the section's lines
        // one to one. Names are added to what the list already holds.
        keys.append(eq < 0 ? QString() : line.left(eq));
    }
}

void TBigIniFile::ReadSections(QStringList& names) const
{
    names.clear();
    names.reserve(m_sections.Count());
    for (int i = 0; i < m_sections.Count(); ++i)
        names.append(m_sections.At(i).Name());
}

void TBigIniFile::ReadSectionValues(const QString& section, QStringList& lines) const
{
    if (const TIniSection* s = findSection(section))
        lines.append(s->Lines());
}

bool TBigIniFile::applyErase(const QString& section)
{
    const int i = indexOfSection(section);
    if (i < 0)
        return false;
    m_sections.Delete(i);
    m_hasChanged = true;
    // Deleting may leave the remembered position past the end, so it goes back to the first
    // section.
    if (m_currentSection >= m_sections.Count())
        m_currentSection = 0;
    return true;
}

void TBigIniFile::EraseSection(const QString& section)
{
    if (applyErase(section))
        m_journal.push_back(Op{OpKind::Erase, section, {}, {}, {}});
}

bool TBigIniFile::applyDelete(const QString& section, const QString& key)
{
    TIniSection* s = findSection(section, false);
    if (!s)
        return false;
    const int li = s->FindKey(key);
    if (li < 0)
        return false;
    s->EditLines().removeAt(li);
    // The lines after the removed one have moved up, so the positions in the key index are wrong.
    s->KeysChanged();
    m_hasChanged = true;
    return true;
}

void TBigIniFile::DeleteKey(const QString& section, const QString& key)
{
    if (applyDelete(section, key))
        m_journal.push_back(Op{OpKind::Delete, section, key, {}, {}});
}

void TBigIniFile::ReadAllLines(QStringList& lines) const
{
    for (int i = 0; i < m_sections.Count(); ++i) {
        const TIniSection& s = m_sections.At(i);
        if (s.LineCount() == 0)
            continue;
        lines.append(u'[' + s.Name() + u']');
        lines.append(s.Lines());
        lines.append(QString());
    }
}

QByteArray TBigIniFile::ToBytes() const
{
    QByteArray out;
    for (int i = 0; i < m_sections.Count(); ++i)
        m_sections.At(i).AppendFileForm(out);
    return out;
}

bool TBigIniFile::writeBytes(const QByteArray& bytes)
{
    const WriteResult r = WriteFileAtomic(m_fileName, bytes);
    if (!r.ok())
        m_lastError = r.message;
    return r.ok();
}

bool TBigIniFile::UpdateFile()
{
    if (!m_hasChanged)
        return true;
    // A store without a file name has nowhere to save, so its changes count as done. The temporary
    // store used for merging below relies on this when it is destroyed.
    if (m_fileName.isEmpty()) {
        m_hasChanged = false;
        m_journal.clear();
        m_journalComplete = true;
        return true;
    }
    // The lock spans reading, merging and writing, so two programs using it cannot overwrite each
    // other's changes. It is released when this object goes out of scope.
    QLockFile lock(m_fileName + QStringLiteral(".lock"));
    lock.setStaleLockTime(15000);
    if (!lock.tryLock(10000)) {
        // A lock file that cannot even be created usually means a full disk: say so.
        const QStorageInfo disk(QFileInfo(m_fileName).absolutePath());
        if (lock.error() != QLockFile::LockFailedError && disk.isValid() && disk.bytesAvailable() < 4096)
            m_lastError = WriteErrorFor(m_fileName, ENOSPC).message;
        else
            m_lastError = QStringLiteral("Cannot lock \"%1\" for writing").arg(m_fileName);
        return false;
    }
    // If the file held a=1 and b=1, this store set a=2 and another program set b=5 meanwhile, the
    // result is a=2 and b=5.
    if (m_journalComplete && QFileInfo::exists(m_fileName)) {
        // Replay this store's changes onto the file as another program may have left it.
        QByteArray bytes;
        if (!readFileBytes(m_fileName, bytes, m_lastError))
            return false;
        TBigIniFile disk;  // no file name: it never saves by itself
        // The options must match and be set before parsing, or the replayed changes could meet
        // other sections and keys than they did here.
        disk.SkipCommentLines = SkipCommentLines;
        disk.SkipLinesWithoutValue = SkipLinesWithoutValue;
        disk.TrimAroundEquals = TrimAroundEquals;
        disk.StripValueQuotes = StripValueQuotes;
        disk.TrimLineEnds = TrimLineEnds;
        disk.ExactSectionNames = ExactSectionNames;
        disk.OnDuplicateSection = OnDuplicateSection;
        disk.parseInto(std::move(bytes));
        // Changes go in their original order, because a write after an erase has to create the
        // section anew. The apply functions are used since they do not journal again.
        for (const Op& op : m_journal) {
            switch (op.kind) {
            case OpKind::Write: disk.applyWrite(op.section, op.key, op.value); break;
            case OpKind::Delete: disk.applyDelete(op.section, op.key); break;
            case OpKind::Erase: disk.applyErase(op.section); break;
            case OpKind::List: disk.applyList(op.section, op.list); break;
            }
        }
        // On failure the sections, the journal and m_hasChanged stay as they are, so a later call
        // can try again.
        if (!writeBytes(disk.ToBytes()))
            return false;
        // This store takes over the merged content, including what others wrote. Section positions
        // may differ from before, so the remembered one is reset.
        std::swap(m_sections, disk.m_sections);
        m_currentSection = 0;
    } else if (!writeBytes(ToBytes())) {
        return false;
    }
    m_hasChanged = false;
    m_loadFailed = false;
    m_journal.clear();
    m_journalComplete = true;
    return true;
}

TColor TBigIniFile::ReadColor(const QString& section, const QString& key, TColor def) const
{
    // The default goes through its text form when the key is missing, and is used directly when
    // the text is no colour.
    return ColorText::StringToColorDef(ReadString(section, key, ColorText::ColorToString(def)), def);
}

void TBigIniFile::WriteColor(const QString& section, const QString& key, TColor value)
{
    WriteString(section, key, ColorText::ColorToString(value));
}

void TBigIniFile::ReadNumberedList(const QString& section, QStringList& list, const QString& def) const
{
    const TIniSection* s = findSection(section);
    if (!s)
        return;
    // A "Count" of 2000000000 in a section of 10 lines is cut to 65546, and a negative one gives
    // no entries.
    const qint64 count = qMin<qint64>(ReadInteger(section, QStringLiteral("Count"), 0),
                                      qint64(s->LineCount()) + kMaxMissingListEntries);
    for (qint64 i = 1; i <= count; ++i) {
        const int li = s->FindKey(QString::number(i));
        if (li < 0) {
            // A gap is filled so that later entries keep their places: with Count=3 and just keys
            // 1 and 3, the second entry is def.
            list.append(def);
        } else {
            const QString& line = s->Lines()[li];
            list.append(line.mid(keyLength(line) + 1));
        }
    }
}

bool TBigIniFile::applyList(const QString& section, const QStringList& list)
{
    QStringList before;
    ReadSectionValues(section, before);
    // The old count has to be read before "Count" is overwritten, as it tells which numbered lines
    // belonged to the old list.
    const int oldCount = ReadInteger(section, QStringLiteral("Count"), 0);
    const bool wasChanged = m_hasChanged;
    applyWrite(section, QStringLiteral("Count"), QString::number(list.size()));
    TIniSection* s = findSection(section, false);
    if (oldCount > 0) {
        // Remove the first line of each key "1" to the old count, in one pass.
        QSet<qint64> removed;
        QStringList& lines = s->EditLines();
        QStringList kept;
        kept.reserve(lines.size());
        for (const QString& line : std::as_const(lines)) {
            const qsizetype eq = keyLength(line);
            const qint64 k = eq > 0 ? numberedKey(QStringView(line).left(eq)) : 0;
            // With an old count of 3 and a new list of one entry, lines "1" to "3" go and a new
            // "1" is added below. A second line with the same number, or a number above the old
            // count, stays.
            if (k >= 1 && k <= oldCount && !removed.contains(k)) {
                removed.insert(k);
                continue;
            }
            kept.append(line);
        }
        if (!removed.isEmpty()) {
            lines = std::move(kept);
            s->KeysChanged();
        }
    }
    for (qsizetype i = 0; i < list.size(); ++i)
        applyWrite(section, QString::number(i + 1), list[i]);
    // The steps above may set m_hasChanged even if the same list comes out again, so the lines are
    // compared with the copy and the flag is set from that.
    const bool changed = !StringsEqual(before, s->Lines());
    m_hasChanged = wasChanged || changed;
    return changed;
}

void TBigIniFile::WriteNumberedList(const QString& section, const QStringList& list)
{
    // The list is journaled as one operation, so a replay removes old entries by the "Count" found
    // in the file at that moment.
    if (applyList(section, list))
        m_journal.push_back(Op{OpKind::List, section, {}, {}, list});
}
