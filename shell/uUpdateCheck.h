#pragma once
// The update check: a small INI file (section Header: Version, AppURL, URL; a ReleaseNotes
// list) downloaded into memory from the update site and weighed against this program's
// version. The site's base address is the build setting VISTREL_UPDATE_BASE_URL, replaced by
// [Options] UpdateURL of the main settings file when that key exists; empty means no check.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <array>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class TfrmMain;

// Up to four dot-separated numbers (missing ones count 0); nullopt for anything else.
std::optional<std::array<quint32, 4>> ParseVersion(const QString& text);
// Negative, zero or positive as a is older than, equal to or newer than b.
int CompareVersions(const std::array<quint32, 4>& a, const std::array<quint32, 4>& b);

struct UpdateInfo {
    QString Version, AppURL, URL;
    QStringList ReleaseNotes;
};

enum class UpdateStatus {
    Disabled,        // no update site configured
    DownloadFailed,  // nothing usable came back (Error says why)
    Malformed,       // the file came back but holds no comparable version
    NotNewer,
    Newer,
};

struct UpdateCheckResult {
    UpdateStatus Status = UpdateStatus::Disabled;
    QString LocalVersion;
    UpdateInfo Info;
    QString Error;
};

// Reads a downloaded update file and weighs its version against the local one.
UpdateCheckResult EvaluateUpdateFile(const QByteArray& bytes, const QString& localVersion);
// This program's own version, four numbers joined by dots.
QString LocalProgramVersion();
// The base address in force: the INI key when it exists, else the build setting.
QString UpdateBaseAddress(const QString& mainIniFile);
// base + "files/" + program + ".velmoraUDF"; empty unless base is an http(s) address.
QUrl UpdateFileAddress(const QString& base, const QString& program);
// True for http and https addresses with a host: the only ones handed to the browser.
bool IsWebAddress(const QString& text);

struct DownloadResult {
    bool Ok = false;
    QByteArray Data;
    QString Error;
};
// Fetches the address into memory: TLS verified, redirects only to http(s) and never from
// https to http, at most 10 seconds and 256 KiB. done runs once, in the calling thread.
void DownloadToMemory(QNetworkAccessManager& nam, const QUrl& url, std::function<void(const DownloadResult&)> done,
                      int timeoutMs = 10000);

// Fetches and evaluates the update file of the program; done runs once.
void CheckForUpdateFile(QNetworkAccessManager& nam, const QString& base, const QString& program,
                        const QString& localVersion, std::function<void(const UpdateCheckResult&)> done);

// The main window's check: at start and on a click of the version panel of the status bar.
class TUpdateCheck : public QObject {
    Q_OBJECT
public:
    explicit TUpdateCheck(TfrmMain& w);
    void CheckForUpdate(const QString& program = QStringLiteral("Vistrel"));
    void sbarPanelClick();
    bool Running() const { return m_running; }
    UpdateCheckResult LastResult() const { return m_last; }

    QString LocalVersion;
    // Empty: read from the settings at each check.
    std::optional<QString> BaseAddress;
    std::function<void(const QString& url)> OpenInBrowser;

signals:
    void checked(const UpdateCheckResult& result);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void finish(const UpdateCheckResult& r);
    TfrmMain& m_w;
    QNetworkAccessManager* m_nam;
    bool m_running = false;
    UpdateCheckResult m_last;
};
