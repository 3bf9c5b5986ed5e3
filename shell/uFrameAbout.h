#pragma once
// The about page (page kind 14): version details, the update check against the update site,
// a feedback form that opens an e-mail, credits and links.
#include "uFramePage.h"
#include "uUpdateChecker.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTimer;
class QTreeWidget;

class TFrameAbout : public TframePage {
    Q_OBJECT
public:
    explicit TFrameAbout(QWidget* parent = nullptr);

    bool OpenDocument(const QString& path) override;
    void SetupAbout();
    void btnCheckForUpdateClick();
    void tvSelectorClick();
    // The mailto: address the feedback button hands to the desktop; empty without a mailbox.
    QString FeedbackMailTo() const;

    // Replaced by tests; empty means read from the settings.
    std::optional<QString> BaseAddress;
    std::function<void(const QString& url)> OpenInBrowser;

    QTreeWidget* tvSelector = nullptr;
    QStackedWidget* nbSelector = nullptr;
    QTableWidget* vlApp = nullptr;
    QLineEdit* txtCurrentVersion = nullptr;
    QLineEdit* txtInternetVersion = nullptr;
    QPlainTextEdit* memReleaseNotes = nullptr;
    QPushButton* btnCheckForUpdate = nullptr;
    QPushButton* btnDownload = nullptr;
    QLineEdit* txtDownloadURL = nullptr;
    QPushButton* btnDirectDownload = nullptr;
    QLineEdit* txtAppURL = nullptr;
    QPushButton* btnAppURL = nullptr;
    QLineEdit* txtFeedbackSubject = nullptr;
    QPlainTextEdit* memMessage = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QTimer* tmrDoUpdateCheck = nullptr;

signals:
    void updateChecked(const UpdateCheckResult& result);

private:
    void showUpdate(const UpdateCheckResult& r);
    bool m_checking = false;
    bool m_checked = false;
};
