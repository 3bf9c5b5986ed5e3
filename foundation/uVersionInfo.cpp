/*
 * Builds the running program's version block from build macros and a shared table of its own
 * strings, and answers lookups in such a block. An object made from a file name is valid only when
 * that name resolves to the running executable; one made from a ready block is always valid.
 * Lookups run from GetString() through the translation to GetBlockString(), which lower-cases both
 * names, so the stored tables must have lower-case keys. A block copies the own strings when it is
 * built, so a later SetOwnString() does not reach existing objects.
 */
#include "uVersionInfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>

#ifndef VISTREL_VERSION_TEXT
#define VISTREL_VERSION_TEXT "0.0.0.0"
#endif
#ifndef VISTREL_VERSION_MAJOR
#define VISTREL_VERSION_MAJOR 0
#endif
#ifndef VISTREL_VERSION_MINOR
#define VISTREL_VERSION_MINOR 0
#endif
#ifndef VISTREL_VERSION_PATCH
#define VISTREL_VERSION_PATCH 0
#endif
#ifndef VISTREL_VERSION_TWEAK
#define VISTREL_VERSION_TWEAK 0
#endif

namespace {
// US English, Unicode: the one translation of the program's own strings.
constexpr TVersionTranslation kOwnTranslation{0x0409, 0x04B0};

QMutex g_ownMutex;
// Call with g_ownMutex held and keep the lock for as long as the returned reference is used.
QHash<QString, QString>& ownStrings()
{
    static QHash<QString, QString> strings;
    return strings;
}

QString blockName(quint16 language, quint16 codePage)
{
    // Four hex digits each, padded with zeros and in lower case: 0x0409 and 0x04B0 give
    // "040904b0".
    return QStringLiteral("%1%2").arg(language, 4, 16, QLatin1Char('0')).arg(codePage, 4, 16, QLatin1Char('0'));
}

bool isOwnProgram(const QString& fileName)
{
    if (fileName.isEmpty() || !QCoreApplication::instance())
        return false;
    // Canonical paths resolve symbolic links, so a link to the program also counts as the program.
    // A file that does not exist has an empty canonical path, and the test for an empty own path
    // keeps two empty results from matching.
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return !own.isEmpty() && QFileInfo(fileName).canonicalFilePath() == own;
}
}

TVersionBlock TVersionInfo::OwnVersionBlock()
{
    // An empty tweak number (a three-part project version) counts as 0.
    const quint64 parts[4] = {quint64(VISTREL_VERSION_MAJOR + 0), quint64(VISTREL_VERSION_MINOR + 0),
                              quint64(VISTREL_VERSION_PATCH + 0), quint64(VISTREL_VERSION_TWEAK + 0)};
    TVersionBlock b;
    b.FileVersion = (parts[0] & 0xFFFF) << 48 | (parts[1] & 0xFFFF) << 32 | (parts[2] & 0xFFFF) << 16 | (parts[3] & 0xFFFF);
    b.Translations = {kOwnTranslation};
    QHash<QString, QString> strings;
    strings.insert(QStringLiteral("productversion"), QStringLiteral(VISTREL_VERSION_TEXT));
    strings.insert(QStringLiteral("fileversion"), VersionToText(*b.FileVersion));
    if (QCoreApplication::instance()) {
        strings.insert(QStringLiteral("productname"), QCoreApplication::applicationName());
        strings.insert(QStringLiteral("filedescription"), QCoreApplication::applicationName());
    }
    {
        QMutexLocker lock(&g_ownMutex);
        // Inserted last, so a string set through SetOwnString() replaces the default of the same
        // key, such as "productname".
        for (auto it = ownStrings().cbegin(); it != ownStrings().cend(); ++it)
            strings.insert(it.key(), it.value());
    }
    b.Strings.insert(blockName(kOwnTranslation.Language, kOwnTranslation.CodePage), strings);
    return b;
}

void TVersionInfo::SetOwnString(const QString& key, const QString& value)
{
    QMutexLocker lock(&g_ownMutex);
    ownStrings().insert(key.toLower(), value);
}

TVersionInfo::TVersionInfo(const QString& fileName)
{
    if (isOwnProgram(fileName)) {
        m_block = OwnVersionBlock();
        m_valid = true;
    }
}

TVersionInfo::TVersionInfo(const TVersionBlock& block)
    : m_valid(true)
{
    m_block.FileVersion = block.FileVersion;
    m_block.Translations = block.Translations;
    for (auto it = block.Strings.cbegin(); it != block.Strings.cend(); ++it) {
        // Block names that differ only in case are merged into one table. For keys that differ
        // only in case one value survives, and the hash order decides which.
        QHash<QString, QString>& table = m_block.Strings[it.key().toLower()];
        for (auto s = it.value().cbegin(); s != it.value().cend(); ++s)
            table.insert(s.key().toLower(), s.value());
    }
}

quint64 TVersionInfo::FileVersionNumber() const
{
    return m_valid ? m_block.FileVersion.value_or(0) : 0;
}

QString TVersionInfo::VersionToText(quint64 version)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(version >> 48)
        .arg((version >> 32) & 0xFFFF)
        .arg((version >> 16) & 0xFFFF)
        .arg(version & 0xFFFF);
}

QString TVersionInfo::FileVersionText() const
{
    return VersionToText(FileVersionNumber());
}

std::optional<TVersionTranslation> TVersionInfo::GetTranslation(int index) const
{
    if (index < 0 || index >= TranslationCount())
        return std::nullopt;
    return m_block.Translations[index];
}

QString TVersionInfo::GetBlockString(const QString& key, const QString& blockName) const
{
    if (!m_valid)
        return {};
    const auto table = m_block.Strings.constFind(blockName.toLower());
    if (table == m_block.Strings.cend())
        return {};
    return table->value(key.toLower());
}

QString TVersionInfo::GetLangString(const QString& key, quint16 language, quint16 codePage) const
{
    return GetBlockString(key, blockName(language, codePage));
}

QString TVersionInfo::GetTranslationString(const QString& key, int index) const
{
    const auto t = GetTranslation(index);
    return t ? GetLangString(key, t->Language, t->CodePage) : QString();
}

QString TVersionInfo::GetString(const QString& key) const
{
    // Without any translation index 0 is out of range, and the result is empty text.
    return GetTranslationString(key, 0);
}
