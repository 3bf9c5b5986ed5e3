#pragma once
// Version information of a program file. Only this program's own file carries any: its numbers
// come from the build's project version; every other file gives an object that is not valid.
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

struct TVersionTranslation {
    quint16 Language = 0;
    quint16 CodePage = 0;
    bool operator==(const TVersionTranslation&) const = default;
};

// The version data of one file.
struct TVersionBlock {
    // Major in the top 16 bits, then minor, release and build; none when absent.
    std::optional<quint64> FileVersion;
    QList<TVersionTranslation> Translations;
    // String tables by block name ("040904b0"), then key; names and keys match ignoring case.
    QHash<QString, QHash<QString, QString>> Strings;
};

class TVersionInfo {
public:
    explicit TVersionInfo(const QString& fileName);
    explicit TVersionInfo(const TVersionBlock& block);

    bool Valid() const { return m_valid; }
    int TranslationCount() const { return m_valid ? int(m_block.Translations.size()) : 0; }
    // 0 when not valid or without fixed information.
    quint64 FileVersionNumber() const;
    // "%d.%d.%d.%d" of the four 16-bit parts, from the top.
    static QString VersionToText(quint64 version);
    // "0.0.0.0" when not valid.
    QString FileVersionText() const;
    std::optional<TVersionTranslation> GetTranslation(int index) const;
    // Empty text when not valid or absent.
    QString GetBlockString(const QString& key, const QString& blockName) const;
    QString GetLangString(const QString& key, quint16 language, quint16 codePage) const;
    QString GetTranslationString(const QString& key, int index) const;
    // The key from the first translation: "ProductVersion", "FileDescription", "Comments",
    // "LegalCopyright".
    QString GetString(const QString& key) const;

    // The block this program's own file carries.
    static TVersionBlock OwnVersionBlock();
    // Sets one of the program's own strings (the programs fill their description and
    // copyright at start-up).
    static void SetOwnString(const QString& key, const QString& value);

private:
    bool m_valid = false;
    TVersionBlock m_block;
};
