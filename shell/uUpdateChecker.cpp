/*
 * Runs the main window's update check on top of the shared download and version helpers of the
 * foundation library. CheckForUpdate finds the base address and calls CheckForUpdateFile, whose
 * TMemoryDownload delivers the body to EvaluateUpdateFile; finish then stores the result, updates
 * the status bar panel and prompts if needed. m_running allows one check at a time, and m_last
 * supplies the page address when the panel is clicked later.
 */
#include "uUpdateChecker.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>

#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uVersionInfo.h"
#include "uMain.h"

#ifndef VISTREL_UPDATE_BASE_URL
#define VISTREL_UPDATE_BASE_URL ""
#endif

namespace {
// 262144 bytes, handed to the download as its limit together with the ten-second timeout.
const qint64 kMaxUpdateFileBytes = 256 * 1024;
const int kTimeoutMs = 10000;
}

UpdateCheckResult EvaluateUpdateFile(const QByteArray& bytes, const QString& localVersion)
{
    UpdateCheckResult r;
    r.LocalVersion = localVersion;
    const TUpdateDescription d = ParseUpdateDescription(bytes, QString(), QString());
    // Filled by position, so the order must follow the fields of UpdateInfo; three of them are
    // strings, and swapping two would still compile.
    r.Info = {d.Version, d.AppURL, d.URL, d.ReleaseNotes};
    // A file without a readable version is no update file (an error page, say): never version 0.
    const auto order = CompareVersions(r.Info.Version, localVersion);
    // This asks whether a comparison was possible, not whether it gave zero: equal versions hold a
    // 0, pass this test and end as NotNewer.
    if (!order) {
        r.Status = UpdateStatus::Malformed;
        r.Error = r.Info.Version.isEmpty() ? QStringLiteral("The update file names no version")
                                           : QStringLiteral("The update file's version cannot be read: ") + r.Info.Version;
        return r;
    }
    r.Status = *order > 0 ? UpdateStatus::Newer : UpdateStatus::NotNewer;
    return r;
}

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
    TSettingsFile iniStore(mainIniFile);
    // A reference into iniStore, which therefore has to stay alive until the value has been read.
    TBigIniFile& ini = iniStore.Ini();
    return ini.ReadString(QStringLiteral("Options"), QStringLiteral("UpdateURL"), def).trimmed();
}

// An unusable address calls done at once with the default status, Disabled; otherwise done runs
// when the download finishes. With owner as the connection's context, destroying it drops the
// callback, so done cannot reach a dead check.
void CheckForUpdateFile(QObject* owner, const QString& base, const QString& program, const QString& localVersion,
                        std::function<void(const UpdateCheckResult&)> done)
{
    const QString url = UpdateFileAddress(base, program);
    if (url.isEmpty()) {
        UpdateCheckResult r;
        r.LocalVersion = localVersion;
        done(r);
        return;
    }
    auto* download = new TMemoryDownload(owner);
    QObject::connect(download, &TMemoryDownload::finished, owner, [download, done, localVersion](const TDownloadResult& d) {
        // The download is still emitting its signal here, so it is deleted later, from the event
        // loop, and not on the spot.
        download->deleteLater();
        if (!d.Ok) {
            UpdateCheckResult r;
            r.Status = UpdateStatus::DownloadFailed;
            r.LocalVersion = localVersion;
            r.Error = d.Message;
            done(r);
            return;
        }
        done(EvaluateUpdateFile(d.Body, localVersion));
    });
    // Started only after the connection is made, so that no outcome can be missed.
    download->Start(url, kTimeoutMs, kMaxUpdateFileBytes);
}

TUpdateCheck::TUpdateCheck(TfrmMain& w) : QObject(&w), m_w(w)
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
    // Must come before the call below, which may run finish at once and clear it again.
    m_running = true;
    const QString base = BaseAddress ? *BaseAddress : UpdateBaseAddress(m_w.Options.ConfigFile);
    CheckForUpdateFile(this, base, program, LocalVersion, [this](const UpdateCheckResult& r) { finish(r); });
}

// The result is stored and the panel rewritten before any question appears, so both are current
// while the user answers. Only Newer changes the panel to the new version; failures show the local
// one.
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
        m_w.WarnTitled(QStringLiteral("Download Error!"), r.Error);
        break;
    case UpdateStatus::Malformed:
        m_w.ShowStatus(QStringLiteral("Malformed update file! ") + r.Error);
        break;
    case UpdateStatus::Newer:
        if (m_w.Options.InformOnUpdate
            && m_w.Ask(QStringLiteral("There is a new version available!\nWould you like to visit page to download?")).IsYes()) {
            if (IsWebAddress(r.Info.AppURL))
                OpenInBrowser(r.Info.AppURL.trimmed());
            else
                m_w.WarnTitled(QStringLiteral("Vistrel"), QStringLiteral("Malformed update file!"));
        }
        break;
    }
    emit checked(r);
}

void TUpdateCheck::sbarPanelClick()
{
    auto* panel = m_w.findChild<QLabel*>(QStringLiteral("sbarPanel1"));
    if (panel && panel->text().toLower().contains(QLatin1String("new version"))) {
        if (m_w.Ask(QStringLiteral("Launch Website for Download?")).IsNo())
            return;
        if (IsWebAddress(m_last.Info.AppURL))
            OpenInBrowser(m_last.Info.AppURL.trimmed());
        else
            m_w.WarnTitled(QStringLiteral("Vistrel"), QStringLiteral("Malformed update file!"));
        return;
    }
    CheckForUpdate();
}

// Acts on release of the left button only, and still hands the event on so that the label's own
// handling goes ahead.
bool TUpdateCheck::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
        sbarPanelClick();
    return QObject::eventFilter(o, e);
}
