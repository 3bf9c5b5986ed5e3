#pragma once
// Folder and time texts of the batch runs, and the set of names a run must not write over.
#include <QSet>
#include <QString>
#include <QStringList>

// The folder with a trailing "/"; empty stays empty.
QString BatchDirWithSlash(const QString& dir);
// The local date and time as the batch logs show it.
QString BatchNowText();
// An absolute, cleaned path: the key under which runs compare output names.
QString BatchPathKey(const QString& path);

// The files a run must never write over: its listed sources and what it has written itself.
class TBatchClaimedNames {
public:
    explicit TBatchClaimedNames(const QStringList& sources);
    // True when target is a listed source or a file written earlier in the run.
    bool IsClaimed(const QString& target) const;
    // A free name in target's folder that is neither on disk nor claimed.
    QString FreeName(const QString& target) const;
    void Claim(const QString& written);

private:
    QSet<QString> m_keys;
    QStringList m_sources;
};
