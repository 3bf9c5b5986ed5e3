/*
 * Builds the address of an update description file, downloads it into memory through the network
 * module, reads it as INI text and compares dotted version numbers. The parsing and comparing
 * functions keep no state; TMemoryDownload holds its one running job in m_job. Start() ignores a
 * call while that job runs, and every outcome of an accepted call, a refusal included, is reported
 * through finished().
 */
#include "uUpdateCheck.h"

#include <QTimer>
#include <QUrl>

#include "uBigIni.h"
#include "uProgramModule.h"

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
        // split() keeps empty pieces, so this test rejects "", "1." and "1..2". Nine digits at
        // most keep toUInt() within 32 bits: 999999999 is below 4294967295.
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
    // The first differing part decides, compared as numbers: "2.10" against "2.9" gives 1, where a
    // text comparison would give -1.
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

const TNetworkModuleApi* NetworkModule()
{
    // The static keeps the first answer for the life of the process, a null one included.
    static const TNetworkModuleApi* api =
        LoadProgramModuleTable<TNetworkModuleApi>(QStringLiteral("vistrel_network"), "VistrelNetworkModule");
    return api;
}

QString NetworkModuleMissingText()
{
    return ProgramModuleMissingText(QStringLiteral("network"), QStringLiteral("vistrel_network"));
}

TMemoryDownload::TMemoryDownload(QObject* parent) : QObject(parent) {}

TMemoryDownload::~TMemoryDownload()
{
    delete m_job;  // abandons a download still running
}

void TMemoryDownload::Start(const QString& address, int timeoutMs, qint64 maxBytes)
{
    if (m_job)
        return;
    if (!IsWebAddress(address))
        return refuse(QStringLiteral("Not a web address: %1").arg(address));
    const TNetworkModuleApi* net = NetworkModule();
    if (!net)
        return refuse(NetworkModuleMissingText());
    m_job = net->StartDownload(address, timeoutMs, maxBytes, this, [this](const TDownloadResult& r) {
        // The callback may be running inside the job's own code, so the job is deleted later from
        // the event loop. m_job is cleared before the signal so that a slot can call Start() again
        // at once.
        m_job->deleteLater();
        m_job = nullptr;
        emit finished(r);
    });
}

void TMemoryDownload::refuse(const QString& message)
{
    TDownloadResult r;
    r.Message = message;
    // Reported after the caller has connected to finished().
    QTimer::singleShot(0, this, [this, r] { emit finished(r); });
}
