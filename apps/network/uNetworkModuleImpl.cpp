// The network module: downloads into memory with Qt Network. Loaded by the programs on their
// first download; reached only through the table VistrelNetworkModule returns.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "foundation/uNetworkModule.h"
#include "foundation/uUpdateCheck.h"

namespace {
class TDownloadJob : public QObject {
public:
    TDownloadJob(QObject* parent, qint64 maxBytes, std::function<void(const TDownloadResult&)> done)
        : QObject(parent), m_nam(new QNetworkAccessManager(this)), m_timer(new QTimer(this)), m_maxBytes(maxBytes),
          m_done(std::move(done))
    {
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, [this] {
            if (m_reply)
                m_reply->abort();
        });
    }
    ~TDownloadJob() override
    {
        if (m_reply) {
            m_reply->disconnect(this);
            m_reply->abort();
        }
    }

    void Start(const QString& address, int timeoutMs)
    {
        QNetworkRequest req{QUrl(address.trimmed())};
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        req.setMaximumRedirectsAllowed(5);
        req.setTransferTimeout(timeoutMs);
        m_reply = m_nam->get(req);
        connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
            if (m_reply && received > m_maxBytes)
                m_reply->abort();
        });
        connect(m_reply, &QNetworkReply::finished, this, [this] { finished(); });
        m_timer->start(timeoutMs);
    }

private:
    void finished()
    {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        m_timer->stop();
        reply->deleteLater();
        TDownloadResult r;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError) {
            r.Message = reply->errorString();
        } else if (status != 200) {
            r.Message = QStringLiteral("The server answered %1").arg(status);
        } else {
            r.Body = reply->readAll();
            if (r.Body.size() > m_maxBytes) {
                r.Body.clear();
                r.Message = QStringLiteral("The answer is too large");
            } else {
                r.Ok = true;
            }
        }
        if (!r.Ok && r.Message.isEmpty())
            r.Message = QStringLiteral("Download failed");
        // The receiver may delete this job from its handler.
        auto done = std::move(m_done);
        done(r);
    }

    QNetworkAccessManager* m_nam;
    QTimer* m_timer;
    QNetworkReply* m_reply = nullptr;
    qint64 m_maxBytes;
    std::function<void(const TDownloadResult&)> m_done;
};

QObject* startDownload(const QString& address, int timeoutMs, qint64 maxBytes, QObject* parent,
                       std::function<void(const TDownloadResult&)> done)
{
    auto* job = new TDownloadJob(parent, maxBytes, std::move(done));
    job->Start(address, timeoutMs);
    return job;
}

const TNetworkModuleApi kApi{sizeof(TNetworkModuleApi), &startDownload};
}

extern "C" Q_DECL_EXPORT const TNetworkModuleApi* VistrelNetworkModule() { return &kApi; }
