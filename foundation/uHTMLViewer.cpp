/*
 * Shows a local HTML file in a dialog whose browser reads images and style sheets from disk only.
 * LoadFile records the page's path in CurrentFile, and ResolveLocal takes relative sources against
 * that file's folder, both for resources requested by the document and for clicked links. A click
 * goes to the OpenExternal callback, scrolls within the page or loads another local file through
 * LoadFile, which moves the base folder along.
 */
#include "uHTMLViewer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include "uDialogUtil.h"

TSimpleIpHtml::TSimpleIpHtml(QWidget* parent)
    : QTextBrowser(parent)
{
    // With automatic opening off, QTextBrowser only emits anchorClicked, so the dialog alone
    // decides what a click does.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(12);
    document()->setDefaultFont(f);
}

// Returns a cleaned absolute path, or an empty string when the source names no local file;
// existence is left to the callers. With CurrentFile "/docs/a/page.html", "..\img\my%20pic.png" is
// decoded, gets forward slashes, is joined to "/docs/a" and comes out as "/docs/img/my pic.png".
QString TSimpleIpHtml::ResolveLocal(const QString& source) const
{
    QString s = source.trimmed();
    if (s.isEmpty())
        return QString();
    const QUrl url(s);
    // A one-letter scheme is taken as a drive letter, so "C:/x.png" goes to the plain-path branch
    // instead of being rejected.
    if (url.isLocalFile()) {
        s = url.toLocalFile();
    } else if (!url.scheme().isEmpty() && url.scheme().size() > 1) {
        // Some other scheme (http:, data:, ...): not a local file.
        return QString();
    } else {
        // Percent-encoded names in plain relative sources.
        s = QUrl::fromPercentEncoding(s.toUtf8());
    }
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int hash = s.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        s.truncate(hash);
    if (s.isEmpty())
        return QString();
    if (QDir::isAbsolutePath(s))
        return QDir::cleanPath(s);
    const QString base = CurrentFile.isEmpty() ? QDir::currentPath() : QFileInfo(CurrentFile).absolutePath();
    return QDir::cleanPath(base + QLatin1Char('/') + s);
}

// An empty QVariant means the resource is not available. Sources with a scheme such as http:
// resolve to nothing, so they are never fetched from here.
QVariant TSimpleIpHtml::loadResource(int type, const QUrl& name)
{
    if (type == QTextDocument::ImageResource) {
        // The document hands sources over as URLs; take the text as it stood in the page.
        const QString local = ResolveLocal(name.toString());
        if (local.isEmpty() || !QFileInfo(local).isFile())
            return QVariant();
        QImage img(local);
        return img.isNull() ? QVariant() : QVariant(img);
    }
    if (type == QTextDocument::StyleSheetResource) {
        const QString local = ResolveLocal(name.toString());
        QFile f(local);
        if (!local.isEmpty() && f.open(QIODevice::ReadOnly))
            return QString::fromUtf8(f.readAll());
        return QVariant();
    }
    return QVariant();
}

TfrmDLGHTMLViewer::TfrmDLGHTMLViewer(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("HTML Viewer"));
    resize(800, 608);
    htmViewer = new TSimpleIpHtml(this);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(box->button(QDialogButtonBox::Close), &QPushButton::clicked, this, &QDialog::accept);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 6);
    root->addWidget(htmViewer, 1);
    root->addWidget(box);
    connect(htmViewer, &QTextBrowser::anchorClicked, this, &TfrmDLGHTMLViewer::htmViewerHotClick);
    OpenExternal = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

bool TfrmDLGHTMLViewer::LoadFile(const QString& fileName)
{
    QFileInfo fi(fileName);
    if (!fi.isFile())
        return false;
    QFile f(fi.absoluteFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    // Must be set before setHtml, since resources requested for the new page are resolved against
    // it. The failure returns above leave the old page and its path untouched.
    htmViewer->CurrentFile = fi.absoluteFilePath();
    htmViewer->document()->clear();
    // Relative sources are resolved by the browser against the file's folder.
    htmViewer->document()->setBaseUrl(QUrl());
    htmViewer->setHtml(QString::fromUtf8(bytes));
    return true;
}

// QUrl schemes are compared in lower case. A scheme not listed here, other than file:, resolves to
// an empty path in the click handler and does nothing.
bool TfrmDLGHTMLViewer::IsExternalLink(const QUrl& link)
{
    const QString scheme = link.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")
        || scheme == QLatin1String("mailto");
}

void TfrmDLGHTMLViewer::htmViewerHotClick(const QUrl& link)
{
    if (IsExternalLink(link)) {
        if (OpenExternal)
            OpenExternal(link);
        return;
    }
    // Handled before ResolveLocal, which cuts at "#" and would return an empty path for "#top".
    if (link.toString().startsWith(QLatin1Char('#'))) {
        htmViewer->scrollToAnchor(link.fragment());
        return;
    }
    const QString local = htmViewer->ResolveLocal(link.toString());
    if (!local.isEmpty() && QFileInfo(local).isFile()) {
        LoadFile(local);
        if (link.hasFragment())
            htmViewer->scrollToAnchor(link.fragment());
    }
}

void ShowHTMLFile(const QString& fileName, const QString& caption)
{
    TfrmDLGHTMLViewer dlg(DialogParent());
    dlg.setWindowTitle(caption);
    dlg.LoadFile(fileName);
    dlg.setWindowState(dlg.windowState() | Qt::WindowMaximized);
    dlg.exec();
}
