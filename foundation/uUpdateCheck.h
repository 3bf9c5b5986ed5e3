#pragma once
// The update check of both programs: the small description file on the maker's site is
// downloaded into memory (TLS verified, bounded time and size), read with the INI store and
// its version compared number by number with the running one.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

#include "uNetworkModule.h"

// [Header] Version, URL, AppURL and the numbered list [ReleaseNotes].
struct TUpdateDescription {
    QString Version;
    QString URL;
    QString AppURL;
    QStringList ReleaseNotes;
};
TUpdateDescription ParseUpdateDescription(const QByteArray& bytes, const QString& defaultVersion,
                                          const QString& defaultAppURL);

// Up to four dotted decimal numbers ("2.1" is 2.1.0.0); nullopt for anything else.
std::optional<std::array<quint32, 4>> ParseVersion(const QString& text);
// Negative, 0 or positive as a is older than, the same as or newer than b; nullopt when either
// is not a version.
std::optional<int> CompareVersions(const QString& a, const QString& b);

// True for an http or https address with a host: the only addresses the programs open from
// downloaded or typed text.
bool IsWebAddress(const QString& address);
// base + "/files/" + program + ".velmoraUDF"; empty when the base is not a web address.
QString UpdateFileAddress(const QString& base, const QString& program);

// One download into memory. Only status 200 counts; redirects never go from https to http;
// the body is capped. finished() is emitted once, also for a refused address or when the
// network module cannot be loaded.
class TMemoryDownload : public QObject {
    Q_OBJECT
public:
    explicit TMemoryDownload(QObject* parent = nullptr);
    ~TMemoryDownload() override;
    void Start(const QString& address, int timeoutMs = 10000, qint64 maxBytes = 1 << 20);
    bool Running() const { return m_job != nullptr; }

signals:
    void finished(const TDownloadResult& result);

private:
    void refuse(const QString& message);
    QObject* m_job = nullptr;  // the module's download, a child of this object
};
