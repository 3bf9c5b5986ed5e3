#pragma once
// The main window's update check: the update file downloaded into memory from the update
// site and weighed against this program's version, all four numbers. The site's base address is the build setting VISTREL_UPDATE_BASE_URL, replaced by
// [Options] UpdateURL of the main settings file when that key exists; empty means no check.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "foundation/uUpdateCheck.h"

class TfrmMain;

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
// Fetches and evaluates the update file of the program; done runs once, with owner alive.
void CheckForUpdateFile(QObject* owner, const QString& base, const QString& program,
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
    bool m_running = false;
    UpdateCheckResult m_last;
};
