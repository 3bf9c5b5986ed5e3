#pragma once
// The changer's About dialog: pages of text and links, the program's version details, the
// update check (run once when the dialog is first shown) and a feedback message.
#include <QDialog>

#include "foundation/uUpdateCheck.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;

namespace murl {

// The update site's base address: the INI key [Murafin] UpdateURL when present, else the
// build setting; empty means no check.
QString UpdateBaseAddress(const QString& configFile);
// The mail address of a feedback message with its subject and body encoded.
QString FeedbackAddress(const QString& subject, const QString& message);

class TfrmDLGAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGAbout(const QString& configFile, QWidget* parent = nullptr);

    // Starts the update check (SpeedButton3); the result arrives through ShowUpdate.
    void SpeedButton3Click();
    // Shows a downloaded description: red and the download button on for a newer version,
    // green and off otherwise.
    void ShowUpdate(const TUpdateDescription& d);
    bool UpdateRunning() const { return m_download.Running(); }

    QTreeWidget* tvAbout;
    QStackedWidget* nbAbout;
    QTableWidget* vlApp;
    QLineEdit* txtCurrentVersion;
    QLineEdit* txtInternetVersion;
    QPlainTextEdit* memReleaseNotes;
    QPushButton* SpeedButton3;
    QPushButton* btnDownload;
    QLineEdit* txtDownloadURL;
    QPushButton* btnDirectDownload;
    QLineEdit* txtAppURL;
    QPushButton* btnAppURL;
    QLabel* lblUpdateStatus;
    QLineEdit* txtFeedbackSubject;
    QPlainTextEdit* memMessage;
    QPushButton* SpeedButton1;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void onDownloaded(const TDownloadResult& r);
    QString m_configFile;
    bool m_checkOnShow = true;
    TMemoryDownload m_download;
};

}  // namespace murl
