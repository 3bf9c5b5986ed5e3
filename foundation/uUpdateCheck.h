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

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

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

struct TDownloadResult {
    bool Ok = false;
    QByteArray Body;
    QString Message;  // why it failed
};

// One download into memory. Only status 200 counts; redirects never go from https to http;
// the body is capped. finished() is emitted once, also for a refused address.
class TMemoryDownload : public QObject {
    Q_OBJECT
public:
    explicit TMemoryDownload(QObject* parent = nullptr);
    ~TMemoryDownload() override;
    void Start(const QString& address, int timeoutMs = 10000, qint64 maxBytes = 1 << 20);
    bool Running() const { return m_reply != nullptr; }

signals:
    void finished(const TDownloadResult& result);

private:
    void finish(TDownloadResult result);
    QNetworkAccessManager* m_nam;
    QNetworkReply* m_reply = nullptr;
    QTimer* m_timer;
    qint64 m_maxBytes = 0;
};
