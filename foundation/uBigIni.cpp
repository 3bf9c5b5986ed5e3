#include "uBigIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSet>
#include <cctype>

namespace {
inline QString fold(const QString& s) { return s.toCaseFolded(); }

// The key of a line: the text before its first "=", or a null string when it has none.
inline QStringView lineKey(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {};
    return QStringView(line).left(eq);
}

// Integer conversion: optional sign and decimal digits, or "$" and hexadecimal digits.
std::optional<int> parseInteger(QString t)
{
    if (t.size() >= 2 && t[0] == QLatin1Char('0') && (t[1] == QLatin1Char('x') || t[1] == QLatin1Char('X')))
        t = QLatin1Char('$') + t.mid(2);
    if (t.isEmpty())
        return std::nullopt;
    bool neg = false;
    QStringView body(t);
    if (body[0] == QLatin1Char('-') || body[0] == QLatin1Char('+')) {
        neg = body[0] == QLatin1Char('-');
        body = body.mid(1);
    }
    bool ok = false;
    qint64 v = 0;
    if (!body.isEmpty() && body[0] == QLatin1Char('$')) {
        body = body.mid(1);
        if (body.isEmpty() || body.size() > 8)
            return std::nullopt;
        for (QChar c : body)
            if (!std::isxdigit(c.unicode() < 128 ? char(c.unicode()) : 'g'))
                return std::nullopt;
        v = qint64(body.toULongLong(&ok, 16));
        if (!ok)
            return std::nullopt;
        v = qint64(qint32(quint32(v)));
    } else {
        if (body.isEmpty())
            return std::nullopt;
        for (QChar c : body)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        v = body.toLongLong(&ok, 10);
        if (!ok || v > 2147483648LL)
            return std::nullopt;
    }
    if (neg)
        v = -v;
    if (v < -2147483648LL || v > 2147483647LL)
        return std::nullopt;
    return int(v);
}
}

bool StringsEqual(const QStringList& a, const QStringList& b)
{
    return a == b;
}

int TIniSection::FindKey(const QString& key) const
{
    if (!KeyIndexValid) {
        KeyIndex.clear();
        KeyIndex.reserve(Lines.size());
        for (int i = Lines.size() - 1; i >= 0; --i) {
            const QStringView k = lineKey(Lines[i]);
            if (!k.isNull())
                KeyIndex.insert(k.toString().toCaseFolded(), i);
        }
        KeyIndexValid = true;
    }
    return KeyIndex.value(fold(key), -1);
}

int TSectionList::IndexOf(const QString& name) const
{
    if (!m_indexValid)
        rebuildIndex();
    return m_index.value(fold(name), -1);
}

int TSectionList::Append(const QString& name)
{
    auto s = std::make_unique<TIniSection>();
    s->Name = name;
    m_sections.push_back(std::move(s));
    const int idx = int(m_sections.size()) - 1;
    if (m_indexValid) {
        const QString f = fold(name);
        if (!m_index.contains(f))
            m_index.insert(f, idx);
    }
    return idx;
}

void TSectionList::Delete(int i)
{
    m_sections.erase(m_sections.begin() + i);
    m_indexValid = false;
}

void TSectionList::Clear()
{
    m_sections.clear();
    m_index.clear();
    m_indexValid = true;
}

void TSectionList::rebuildIndex() const
{
    m_index.clear();
    m_index.reserve(qsizetype(m_sections.size()));
    for (int i = int(m_sections.size()) - 1; i >= 0; --i)
        m_index.insert(fold(m_sections[size_t(i)]->Name), i);
    m_indexValid = true;
}

bool TSectionList::RemoveDuplicates(const std::function<bool(const QString&, const QStringList&, const QStringList&)>& handler)
{
    if (m_sections.size() < 2)
        return false;
    QHash<QString, int> keeper;
    std::vector<bool> drop(m_sections.size(), false);
    bool removed = false;
    for (int i = 0; i < int(m_sections.size()); ++i) {
        const QString f = fold(m_sections[size_t(i)]->Name);
        auto it = keeper.find(f);
        if (it == keeper.end()) {
            keeper.insert(f, i);
            continue;
        }
        int survivor = it.value();
        int loser = i;
        if (handler && !handler(m_sections[size_t(survivor)]->Name, m_sections[size_t(survivor)]->Lines,
                                m_sections[size_t(loser)]->Lines))
            std::swap(survivor, loser);
        drop[size_t(loser)] = true;
        it.value() = survivor;
        removed = true;
    }
    if (!removed)
        return false;
    std::vector<std::unique_ptr<TIniSection>> kept;
    for (size_t i = 0; i < m_sections.size(); ++i)
        if (!drop[i])
            kept.push_back(std::move(m_sections[i]));
    m_sections = std::move(kept);
    m_indexValid = false;
    return true;
}

TBigIniFile::TBigIniFile(const QString& fileName)
{
    SetFileName(fileName);
}

TBigIniFile::~TBigIniFile()
{
    UpdateFile();
}

void TBigIniFile::SetFileName(const QString& fileName)
{
    UpdateFile();
    Clear();
    m_fileName = fileName;
    if (!fileName.isEmpty())
        AppendFromFile(fileName);
    m_hasChanged = false;
    m_journal.clear();
    m_journalComplete = true;
}

void TBigIniFile::Clear()
{
    m_sections.Clear();
    m_currentSection = 0;
}

bool TBigIniFile::parseInto(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    int current = -1;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos <= n) {
        qsizetype end = pos;
        while (end < n && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        if (end == n && pos == n)
            break;
        QString line = text.mid(pos, end - pos);
        if (end < n && text[end] == QLatin1Char('\r') && end + 1 < n && text[end + 1] == QLatin1Char('\n'))
            pos = end + 2;
        else
            pos = end + 1;

        if (line.size() == 1 && line[0] == QChar(26))
            line.clear();
        if (SkipCommentLines && line.startsWith(QLatin1Char(';')))
            line.clear();
        if (line.isEmpty())
            continue;
        if (line.size() >= 2 && line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = m_sections.Append(line.mid(1, line.size() - 2));
            continue;
        }
        qsizetype eq = line.indexOf(QLatin1Char('='));
        if (TrimAroundEquals && eq > 0) {
            qsizetype a = eq;
            while (a > 0 && (line[a - 1] == QLatin1Char(' ') || line[a - 1] == QLatin1Char('\t')))
                --a;
            qsizetype b = eq + 1;
            while (b < line.size() && (line[b] == QLatin1Char(' ') || line[b] == QLatin1Char('\t')))
                ++b;
            line = line.left(a) + QLatin1Char('=') + line.mid(b);
            eq = a;
        }
        if (StripValueQuotes && eq > 0 && line.size() - eq - 1 >= 2) {
            const QChar q = line[eq + 1];
            if (q == line.back() && (q == QLatin1Char('"') || q == QLatin1Char('\'')))
                line = line.left(eq + 1) + line.mid(eq + 2, line.size() - eq - 3);
        }
        if (TrimLineEnds) {
            while (!line.isEmpty() && line.back().unicode() < 33)
                line.chop(1);
        }
        if (SkipLinesWithoutValue && line.indexOf(QLatin1Char('=')) < 0)
            continue;
        if (current < 0)
            continue;
        TIniSection& s = m_sections.At(current);
        s.Lines.append(line);
        s.KeyIndexValid = false;
    }
    return m_sections.RemoveDuplicates(OnDuplicateSection);
}

bool TBigIniFile::AppendFromFile(const QString& fileName)
{
    m_currentSection = 0;
    QFile f(fileName);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        m_lastError = QStringLiteral("Cannot open \"%1\": %2").arg(fileName, f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFile::NoError) {
        m_lastError = QStringLiteral("Cannot read \"%1\": %2").arg(fileName, f.errorString());
        return false;
    }
    const bool hadSections = m_sections.Count() > 0;
    if (parseInto(bytes))
        m_hasChanged = true;
    if (hadSections || QFileInfo(fileName).absoluteFilePath() != QFileInfo(m_fileName).absoluteFilePath())
        m_journalComplete = false;
    return true;
}

TIniSection* TBigIniFile::findSection(const QString& section, bool create)
{
    int i = m_sections.IndexOf(section);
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
    const int i = m_sections.IndexOf(section);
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
    const QString& line = s->Lines[li];
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

bool TBigIniFile::ValueExists(const QString& section, const QString& key) const
{
    const TIniSection* s = findSection(section);
    return s && s->FindKey(key) >= 0;
}

void TBigIniFile::record(OpKind kind, const QString& section, const QString& key, const QString& value)
{
    m_journal.push_back(Op{kind, section, key, value});
}

void TBigIniFile::applyWrite(const QString& section, const QString& key, const QString& value)
{
    TIniSection* s = findSection(section, true);
    const QString line = key + QLatin1Char('=') + value;
    const int li = s->FindKey(key);
    if (li < 0) {
        s->Lines.append(line);
        if (s->KeyIndexValid)
            s->KeyIndex.insert(fold(key), s->Lines.size() - 1);
        m_hasChanged = true;
    } else if (s->Lines[li] != line) {
        s->Lines[li] = line;
        m_hasChanged = true;
    }
}

void TBigIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    if (key.isEmpty()) {
        if (section.isEmpty() && value.isEmpty())
            UpdateFile();
        else
            EraseSection(section);
        return;
    }
    applyWrite(section, key, value);
    record(OpKind::Write, section, key, value);
}

int TBigIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    return parseInteger(ReadString(section, key, QString())).value_or(def);
}

void TBigIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

bool TBigIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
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
    for (const QString& line : s->Lines) {
        const QStringView k = lineKey(line);
        keys.append(k.isNull() ? QString() : k.toString());
    }
}

void TBigIniFile::ReadSections(QStringList& names) const
{
    names.clear();
    for (int i = 0; i < m_sections.Count(); ++i)
        names.append(m_sections.At(i).Name);
}

void TBigIniFile::ReadSectionValues(const QString& section, QStringList& lines) const
{
    const TIniSection* s = findSection(section);
    if (s)
        lines.append(s->Lines);
}

void TBigIniFile::applyErase(const QString& section)
{
    const int i = m_sections.IndexOf(section);
    if (i < 0)
        return;
    m_sections.Delete(i);
    m_hasChanged = true;
    if (m_currentSection >= m_sections.Count())
        m_currentSection = 0;
}

void TBigIniFile::EraseSection(const QString& section)
{
    applyErase(section);
    record(OpKind::Erase, section);
}

void TBigIniFile::applyDelete(const QString& section, const QString& key)
{
    TIniSection* s = findSection(section, false);
    if (!s)
        return;
    const int li = s->FindKey(key);
    if (li < 0)
        return;
    s->Lines.removeAt(li);
    s->InvalidateKeys();
    m_hasChanged = true;
}

void TBigIniFile::DeleteKey(const QString& section, const QString& key)
{
    applyDelete(section, key);
    record(OpKind::Delete, section, key);
}

void TBigIniFile::ReadAllLines(QStringList& lines) const
{
    for (int i = 0; i < m_sections.Count(); ++i) {
        const TIniSection& s = m_sections.At(i);
        if (s.Lines.isEmpty())
            continue;
        lines.append(QLatin1Char('[') + s.Name + QLatin1Char(']'));
        lines.append(s.Lines);
        lines.append(QString());
    }
}

QByteArray TBigIniFile::ToBytes() const
{
    QString out;
    for (int i = 0; i < m_sections.Count(); ++i) {
        const TIniSection& s = m_sections.At(i);
        if (s.Lines.isEmpty())
            continue;
        out += QLatin1Char('[') + s.Name + QLatin1String("]\r\n");
        for (const QString& l : s.Lines) {
            out += l;
            out += QLatin1String("\r\n");
        }
        out += QLatin1String("\r\n");
    }
    return out.toUtf8();
}

bool TBigIniFile::writeBytes(const QByteArray& bytes)
{
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        m_lastError = QStringLiteral("Cannot write \"%1\": %2").arg(m_fileName, f.errorString());
        return false;
    }
    f.write(bytes);
    if (!f.commit()) {
        m_lastError = QStringLiteral("Cannot write \"%1\": %2").arg(m_fileName, f.errorString());
        return false;
    }
    return true;
}

bool TBigIniFile::UpdateFile()
{
    if (!m_hasChanged)
        return true;
    if (m_fileName.isEmpty()) {
        m_hasChanged = false;
        m_journal.clear();
        return true;
    }
    QLockFile lock(m_fileName + QStringLiteral(".lock"));
    lock.setStaleLockTime(15000);
    if (!lock.tryLock(10000)) {
        m_lastError = QStringLiteral("Cannot lock \"%1\" for writing").arg(m_fileName);
        return false;
    }
    if (m_journalComplete && QFileInfo::exists(m_fileName)) {
        // Replay this store's changes onto the file as another program may have left it.
        TBigIniFile disk;
        disk.m_fileName = m_fileName;
        if (!disk.AppendFromFile(m_fileName)) {
            m_lastError = disk.LastError();
            return false;
        }
        for (const Op& op : m_journal) {
            switch (op.kind) {
            case OpKind::Write: disk.applyWrite(op.section, op.key, op.value); break;
            case OpKind::Delete: disk.applyDelete(op.section, op.key); break;
            case OpKind::Erase: disk.applyErase(op.section); break;
            }
        }
        disk.m_hasChanged = false;
        disk.m_journal.clear();
        if (!writeBytes(disk.ToBytes()))
            return false;
        std::swap(m_sections, disk.m_sections);
        m_currentSection = 0;
    } else if (!writeBytes(ToBytes())) {
        return false;
    }
    m_hasChanged = false;
    m_journal.clear();
    m_journalComplete = true;
    return true;
}

TColor TBigIniFile::ReadColor(const QString& section, const QString& key, TColor def) const
{
    return ColorText::StringToColorDef(ReadString(section, key, ColorText::ColorToString(def)), def);
}

void TBigIniFile::WriteColor(const QString& section, const QString& key, TColor value)
{
    WriteString(section, key, ColorText::ColorToString(value));
}

void TBigIniFile::ReadNumberedList(const QString& section, QStringList& list, const QString& def) const
{
    const int count = ReadInteger(section, QStringLiteral("Count"), 0);
    for (int i = 1; i <= count; ++i)
        list.append(ReadString(section, QString::number(i), def));
}

void TBigIniFile::WriteNumberedList(const QString& section, const QStringList& list)
{
    QStringList before;
    ReadSectionValues(section, before);
    const int oldCount = ReadInteger(section, QStringLiteral("Count"), 0);
    WriteInteger(section, QStringLiteral("Count"), int(list.size()));
    const bool wasChanged = m_hasChanged;
    // Remove the old numbered keys in one pass over the section.
    if (TIniSection* s = findSection(section, false)) {
        QSet<QString> numbered;
        for (int i = 1; i <= oldCount; ++i)
            numbered.insert(QString::number(i));
        QSet<QString> removed;
        QStringList kept;
        kept.reserve(s->Lines.size());
        for (const QString& line : std::as_const(s->Lines)) {
            const QStringView k = lineKey(line);
            if (!k.isNull()) {
                const QString ks = k.toString();
                if (numbered.contains(ks) && !removed.contains(ks)) {
                    removed.insert(ks);
                    continue;
                }
            }
            kept.append(line);
        }
        if (kept.size() != s->Lines.size()) {
            s->Lines = kept;
            s->InvalidateKeys();
            m_hasChanged = true;
        }
        for (const QString& k : std::as_const(removed))
            record(OpKind::Delete, section, k);
    }
    for (int i = 0; i < list.size(); ++i)
        WriteString(section, QString::number(i + 1), list[i]);
    if (!wasChanged) {
        QStringList after;
        ReadSectionValues(section, after);
        m_hasChanged = !StringsEqual(before, after);
    }
}
