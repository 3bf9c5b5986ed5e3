#pragma once
// Modal viewer for HTML files the program has written (reports). Images and relative links
// resolve against the shown file's folder; web and mail links go to the desktop's handlers.
#include <QDialog>
#include <QTextBrowser>
#include <functional>

// The browser part: resolves resources against the folder of the file it shows.
class TSimpleIpHtml : public QTextBrowser {
    Q_OBJECT
public:
    explicit TSimpleIpHtml(QWidget* parent = nullptr);
    // The file whose folder relative sources are taken from.
    QString CurrentFile;
    // The local file a source names: "\" read as "/", relative sources against the current
    // file's folder. Empty when the source is not a local path.
    QString ResolveLocal(const QString& source) const;
    QVariant loadResource(int type, const QUrl& name) override;
};

class TfrmDLGHTMLViewer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGHTMLViewer(QWidget* parent = nullptr);
    // Shows the file when it exists; false (nothing changed) otherwise.
    bool LoadFile(const QString& fileName);
    // Handles a clicked link: web and mail addresses open outside, existing local files here.
    void htmViewerHotClick(const QUrl& link);
    // True for the schemes handed to the desktop (http, https, ftp, mailto), by exact scheme.
    static bool IsExternalLink(const QUrl& link);

    TSimpleIpHtml* htmViewer;
    // Opens an outside link; the desktop's handler unless a test replaces it.
    std::function<void(const QUrl&)> OpenExternal;
};

void ShowHTMLFile(const QString& fileName, const QString& caption);
