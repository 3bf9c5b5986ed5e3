/*
 * Fetches a small INI file from the update site, compares the version in it with the running
 * program's and shows the outcome in the main window. CheckForUpdate chooses the base address and
 * calls CheckForUpdateFile, which builds the full address, downloads through DownloadToMemory and
 * passes the bytes to EvaluateUpdateFile; the result returns through callbacks to finish.
 * m_running holds off a second check until finish has run, and m_last keeps the result for a later
 * click on the status bar panel. The panel's text decides whether that click offers the download
 * page or starts another check.
 */
#include "uUpdateCheck.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "foundation/uBigIni.h"
#include "foundation/uVersionInfo.h"
#include "uMain.h"
#include "uShellPrompts.h"

#ifndef VISTREL_UPDATE_BASE_URL
#define VISTREL_UPDATE_BASE_URL ""
#endif

namespace {
// 262144 bytes: a body of exactly this size passes, and one byte more stops the download.
const qint64 kMaxUpdateFileBytes = 256 * 1024;
const int kMaxRedirects = 5;
}

// Numbers fill the array from the left, so "1.2" becomes 1, 2, 0, 0. An empty part ("1..2"), a
// fifth part or a part that is not a number rejects the whole text rather than counting as 0.
std::optional<std::array<quint32, 4>> ParseVersion(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (text.trimmed().isEmpty() || parts.size() > 4)
        return std::nullopt;
    std::array<quint32, 4> v{0, 0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        const QString p = parts[i].trimmed();
        bool ok = false;
        // ok also turns false for a number above 4294967295, so an overflowing part is rejected
        // instead of wrapping. The test below refuses a leading plus sign as well.
        const uint n = p.toUInt(&ok);
        if (!ok || p.isEmpty() || p.startsWith(QLatin1Char('+')))
            return std::nullopt;
        v[size_t(i)] = n;
    }
    return v;
}

int CompareVersions(const std::array<quint32, 4>& a, const std::array<quint32, 4>& b)
{
    for (size_t i = 0; i < 4; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

UpdateCheckResult EvaluateUpdateFile(const QByteArray& bytes, const QString& localVersion)
{
    UpdateCheckResult r;
    r.LocalVersion = localVersion;
    TBigIniFile ini;
    ini.AppendFromBytes(bytes);
    const QString header = QStringLiteral("Header");
    r.Info.Version = ini.ReadString(header, QStringLiteral("Version"), QString()).trimmed();
    r.Info.AppURL = ini.ReadString(header, QStringLiteral("AppURL"), QString()).trimmed();
    r.Info.URL = ini.ReadString(header, QStringLiteral("URL"), QString()).trimmed();
    ini.ReadNumberedList(QStringLiteral("ReleaseNotes"), r.Info.ReleaseNotes);
    const auto remote = ParseVersion(r.Info.Version);
    const auto local = ParseVersion(localVersion);
    // Info is already filled here, so a Malformed result still carries whatever was read. Both
    // versions must parse before either optional is dereferenced below.
    if (!remote || !local) {
        r.Status = UpdateStatus::Malformed;
        r.Error = r.Info.Version.isEmpty() ? QStringLiteral("The update file names no version")
                                           : QStringLiteral("The update file's version cannot be read: ") + r.Info.Version;
        return r;
    }
    r.Status = CompareVersions(*remote, *local) > 0 ? UpdateStatus::Newer : UpdateStatus::NotNewer;
    return r;
}

// Without a version block entry the fallback still parses, so a check can complete; every remote
// version above zero then counts as newer.
QString LocalProgramVersion()
{
    const TVersionBlock b = TVersionInfo::OwnVersionBlock();
    return b.FileVersion ? TVersionInfo::VersionToText(*b.FileVersion) : QStringLiteral("0.0.0.0");
}

QString UpdateBaseAddress(const QString& mainIniFile)
{
    const QString def = QStringLiteral(VISTREL_UPDATE_BASE_URL);
    if (mainIniFile.isEmpty())
        return def;
    TBigIniFile ini(mainIniFile);
    return ini.ReadString(QStringLiteral("Options"), QStringLiteral("UpdateURL"), def).trimmed();
}

// A base ending in "/updates" and the program Vistrel give a path ending in
// "/updates/files/Vistrel.velmoraUDF"; the slash is added only when missing. The empty result for
// other bases is what CheckForUpdateFile reports as Disabled.
QUrl UpdateFileAddress(const QString& base, const QString& program)
{
    if (!IsWebAddress(base))
        return {};
    QString b = base.trimmed();
    if (!b.endsWith(QLatin1Char('/')))
        b += QLatin1Char('/');
    return QUrl(b + QStringLiteral("files/") + program + QStringLiteral(".velmoraUDF"), QUrl::StrictMode);
}

bool IsWebAddress(const QString& text)
{
    const QUrl u(text.trimmed(), QUrl::StrictMode);
    const QString s = u.scheme().toLower();
    return u.isValid() && (s == QLatin1String("http") || s == QLatin1String("https")) && !u.host().isEmpty();
}

void DownloadToMemory(QNetworkAccessManager& nam, const QUrl& url, std::function<void(const DownloadResult&)> done,
                      int timeoutMs)
{
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setMaximumRedirectsAllowed(kMaxRedirects);
    req.setTransferTimeout(timeoutMs);
    req.setHeader(QNetworkRequest::UserAgentHeader,
                  QStringLiteral("Vistrel/") + QCoreApplication::applicationVersion());
    QNetworkReply* reply = nam.get(req);
    // The flags are shared pointers because the handlers run after this function has returned.
    // They record why abort was called, which the reply's own error cannot tell.
    auto tooBig = std::make_shared<bool>(false);
    auto timedOut = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& to) {
        // Only web addresses; the redirect policy already refuses https to http.
        const QString s = to.scheme().toLower();
        if (s != QLatin1String("http") && s != QLatin1String("https"))
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooBig](qint64 received, qint64) {
        if (received > kMaxUpdateFileBytes) {
            *tooBig = true;
            // Aborting makes the reply emit finished, so the flag has to be set before this call
            // for the handler below to see it.
            reply->abort();
        }
    });
    // The transfer timeout counts silence; this one bounds the whole download.
    QTimer::singleShot(timeoutMs, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    // The flags are tested before the reply's error: an aborted reply also reports an error, and
    // its general text would hide the size or time limit. A refused redirect sets no flag and so
    // gets the reply's own text.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done, tooBig, timedOut] {
        DownloadResult r;
        if (*tooBig)
            r.Error = QStringLiteral("The update file is too large");
        else if (*timedOut)
            r.Error = QStringLiteral("The update site did not answer in time");
        else if (reply->error() != QNetworkReply::NoError)
            r.Error = reply->errorString();
        else {
            r.Ok = true;
            r.Data = reply->readAll();
        }
        // Deletion waits for the event loop because the reply is still emitting this signal. Once
        // it is gone, the pending timer above is dropped with it.
        reply->deleteLater();
        done(r);
    });
}

void CheckForUpdateFile(QNetworkAccessManager& nam, const QString& base, const QString& program,
                        const QString& localVersion, std::function<void(const UpdateCheckResult&)> done)
{
    const QUrl url = UpdateFileAddress(base, program);
    // Here done runs before this function returns, while after a download it runs later from the
    // event loop; callers must be ready for both.
    if (url.isEmpty()) {
        UpdateCheckResult r;
        r.LocalVersion = localVersion;
        done(r);
        return;
    }
    DownloadToMemory(nam, url, [done, localVersion](const DownloadResult& d) {
        if (!d.Ok) {
            UpdateCheckResult r;
            r.Status = UpdateStatus::DownloadFailed;
            r.LocalVersion = localVersion;
            r.Error = d.Error;
            done(r);
            return;
        }
        done(EvaluateUpdateFile(d.Data, localVersion));
    });
}

// The window is the parent, so m_w stays valid for this object's lifetime. The panel must already
// exist here, or clicks on it are not seen.
TUpdateCheck::TUpdateCheck(TfrmMain& w) : QObject(&w), m_w(w), m_nam(new QNetworkAccessManager(this))
{
    setObjectName(QStringLiteral("UpdateCheck"));
    LocalVersion = LocalProgramVersion();
    OpenInBrowser = [](const QString& url) { QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode)); };
    if (auto* panel = m_w.findChild<QLabel*>(QStringLiteral("sbarPanel1")))
        panel->installEventFilter(this);
    m_w.UpdateCheck = [this] { CheckForUpdate(); };
}

void TUpdateCheck::CheckForUpdate(const QString& program)
{
    if (m_running)
        return;
    // Set before the check starts, since with no usable address finish runs inside the call below
    // and clears it; setting it afterwards would block all later checks.
    m_running = true;
    const QString base = BaseAddress ? *BaseAddress : UpdateBaseAddress(m_w.Options.ConfigFile);
    CheckForUpdateFile(*m_nam, base, program, LocalVersion, [this](const UpdateCheckResult& r) { finish(r); });
}

// State and panel text are updated before any prompt, and checked is emitted last, after the
// prompts have closed. Because m_running is already false, a listener may start a new check.
void TUpdateCheck::finish(const UpdateCheckResult& r)
{
    m_running = false;
    m_last = r;
    auto* panel = m_w.findChild<QLabel*>(QStringLiteral("sbarPanel1"));
    const QString localText = QStringLiteral("Local Version: ") + r.LocalVersion;
    if (panel)
        panel->setText(r.Status == UpdateStatus::Newer ? QStringLiteral("New Version: ") + r.Info.Version : localText);
    switch (r.Status) {
    case UpdateStatus::Disabled:
    case UpdateStatus::NotNewer:
        break;
    case UpdateStatus::DownloadFailed:
        ShellPrompts::Warning(QStringLiteral("Download Error!"), r.Error);
        break;
    case UpdateStatus::Malformed:
        m_w.ShowStatus(QStringLiteral("Malformed update file! ") + r.Error);
        break;
    case UpdateStatus::Newer:
        if (m_w.Options.InformOnUpdate
            && ShellPrompts::Ask(QStringLiteral("There is a new version available!\nWould you like to visit page to download?"))
                == 6) {
            if (IsWebAddress(r.Info.AppURL))
                OpenInBrowser(r.Info.AppURL.trimmed());
            else
                ShellPrompts::Warning(QStringLiteral("Vistrel"), QStringLiteral("Malformed update file!"));
        }
        break;
    }
    emit checked(r);
}

// Relies on the "New Version: " text that finish writes; changing that wording there without
// changing the lower-case test here would make clicks start a check instead of offering the page.
void TUpdateCheck::sbarPanelClick()
{
    auto* panel = m_w.findChild<QLabel*>(QStringLiteral("sbarPanel1"));
    if (panel && panel->text().toLower().contains(QLatin1String("new version"))) {
        if (ShellPrompts::Ask(QStringLiteral("Launch Website for Download?")) != 6)
            return;
        if (IsWebAddress(m_last.Info.AppURL))
            OpenInBrowser(m_last.Info.AppURL.trimmed());
        else
            ShellPrompts::Warning(QStringLiteral("Vistrel"), QStringLiteral("Malformed update file!"));
        return;
    }
    CheckForUpdate();
}

// The type is tested before the cast, which is valid only for mouse events. The event is passed on
// to the base class, so the label still receives its click.
bool TUpdateCheck::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
        sbarPanelClick();
    return QObject::eventFilter(o, e);
}
