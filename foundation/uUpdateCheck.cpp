#include "uUpdateCheck.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "uBigIni.h"

TUpdateDescription ParseUpdateDescription(const QByteArray& bytes, const QString& defaultVersion,
                                          const QString& defaultAppURL)
{
    TBigIniFile ini;
    ini.AppendFromBytes(bytes);
    TUpdateDescription d;
    const QString header = QStringLiteral("Header");
    d.Version = ini.ReadString(header, QStringLiteral("Version"), defaultVersion).trimmed();
    d.URL = ini.ReadString(header, QStringLiteral("URL"), QString()).trimmed();
    d.AppURL = ini.ReadString(header, QStringLiteral("AppURL"), defaultAppURL).trimmed();
    ini.ReadNumberedList(QStringLiteral("ReleaseNotes"), d.ReleaseNotes);
    return d;
}

std::optional<std::array<quint32, 4>> ParseVersion(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.isEmpty() || parts.size() > 4)
        return std::nullopt;
    std::array<quint32, 4> v{0, 0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        const QString& p = parts.at(i);
        if (p.isEmpty() || p.size() > 9)
            return std::nullopt;
        for (QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        v[size_t(i)] = p.toUInt();
    }
    return v;
}

std::optional<int> CompareVersions(const QString& a, const QString& b)
{
    const auto va = ParseVersion(a);
    const auto vb = ParseVersion(b);
    if (!va || !vb)
        return std::nullopt;
    for (size_t i = 0; i < 4; ++i)
        if ((*va)[i] != (*vb)[i])
            return (*va)[i] < (*vb)[i] ? -1 : 1;
    return 0;
}

bool IsWebAddress(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

QString UpdateFileAddress(const QString& base, const QString& program)
{
    QString b = base.trimmed();
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    if (!IsWebAddress(b))
        return QString();
    return b + QStringLiteral("/files/") + program + QStringLiteral(".velmoraUDF");
}

TMemoryDownload::TMemoryDownload(QObject* parent)
    : QObject(parent), m_nam(new QNetworkAccessManager(this)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_reply)
            m_reply->abort();
    });
}

TMemoryDownload::~TMemoryDownload()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void TMemoryDownload::Start(const QString& address, int timeoutMs, qint64 maxBytes)
{
    if (m_reply)
        return;
    if (!IsWebAddress(address)) {
        TDownloadResult r;
        r.Message = QStringLiteral("Not a web address: %1").arg(address);
        // Reported after the caller has connected to finished().
        QTimer::singleShot(0, this, [this, r] { emit finished(r); });
        return;
    }
    m_maxBytes = maxBytes;
    QNetworkRequest req{QUrl(address.trimmed())};
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setMaximumRedirectsAllowed(5);
    req.setTransferTimeout(timeoutMs);
    m_reply = m_nam->get(req);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (m_reply && received > m_maxBytes)
            m_reply->abort();
    });
    connect(m_reply, &QNetworkReply::finished, this, [this] {
        QNetworkReply* reply = m_reply;
        m_timer->stop();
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
        finish(r);
    });
    m_timer->start(timeoutMs);
}

void TMemoryDownload::finish(TDownloadResult result)
{
    if (m_reply) {
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    emit finished(result);
}
