/*
 * Shows local help pages in a text browser and decides itself what a clicked link does.
 * LoadHelpHTML reads a page and sets two things the rest relies on: the browser's BaseFolder,
 * against which relative links, images and style sheets are resolved, and m_loadedFile, which
 * tells whether the page may run program commands. Clicks go to htmWelcomeHotClick, which scrolls,
 * runs a command, hands the link to the desktop or loads another page. RegisterShellPages makes
 * this page and the about page available by kind.
 */
#include "uFrameHelpViewer.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QTextDocument>
#include <QVBoxLayout>

#include "foundation/uBigIni.h"
#include "foundation/uDataStores.h"
#include "foundation/uFileKinds.h"
#include "uFrameAbout.h"
#include "uMain.h"
#include "uPageKinds.h"
#include "uRecent.h"

namespace {
// 16,777,216 bytes, the limit for one page or style sheet. A longer file is cut there without a
// message.
const qint64 kMaxPageBytes = 16 * 1024 * 1024;

QString fileNameOf(const QString& path) { return QFileInfo(path).fileName(); }
}

// The browser asks here for what a page refers to. An empty QVariant means there is nothing to
// show, which is the answer for other schemes, missing files and images that cannot be decoded.
QVariant THelpBrowser::loadResource(int type, const QUrl& name)
{
    // Pages show local images and style sheets only; nothing is fetched from the network.
    if (name.scheme().isEmpty() || name.isLocalFile()) {
        QString path = name.isLocalFile() ? name.toLocalFile() : name.path();
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // With BaseFolder "/h/" the name "img/a.png" becomes "/h/img/a.png".
        if (QFileInfo(path).isRelative() && !BaseFolder.isEmpty())
            path = QDir(BaseFolder).filePath(path);
        path = QDir::cleanPath(path);
        if (!QFileInfo(path).isFile())
            return {};
        if (type == QTextDocument::ImageResource) {
            QImage img(path);
            return img.isNull() ? QVariant() : QVariant(img);
        }
        // Other types, HTML included, fall through to the empty result; page text comes in through
        // LoadHelpHTML.
        if (type == QTextDocument::StyleSheetResource) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                return QString::fromUtf8(f.read(kMaxPageBytes));
        }
    }
    return {};
}

TframeHelpViewer::TframeHelpViewer(IVistrelServices& services, QWidget* parent)
    : TframePage(PageKind::Help, parent), m_services(services)
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    htmWelcome = new THelpBrowser(this);
    htmWelcome->setObjectName(QStringLiteral("htmWelcome"));
    // The browser must not follow links by itself; anchorClicked then leaves each click to
    // htmWelcomeHotClick.
    htmWelcome->setOpenLinks(false);
    htmWelcome->setOpenExternalLinks(false);
    QPalette pal = htmWelcome->palette();
    pal.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    pal.setColor(QPalette::Text, Qt::white);
    pal.setColor(QPalette::Link, Qt::white);
    pal.setColor(QPalette::LinkVisited, QColor(0xC0, 0xC0, 0xC0));
    htmWelcome->setPalette(pal);
    QFont f = htmWelcome->font();
    f.setPointSize(12);
    htmWelcome->setFont(f);
    // Applies only to HTML set afterwards, so it has to be in place before the first page is
    // loaded.
    htmWelcome->document()->setDefaultStyleSheet(QStringLiteral("a { color: white; text-decoration: underline; }"));
    lay->addWidget(htmWelcome);
    connect(htmWelcome, &QTextBrowser::anchorClicked, this, &TframeHelpViewer::htmWelcomeHotClick);
    popMRU = new QMenu(this);
    popMRU->setObjectName(QStringLiteral("popMRU"));
    connect(popMRU, &QMenu::aboutToShow, this, &TframeHelpViewer::popMRUPopup);
}

QString TframeHelpViewer::helpDir() const
{
    return frmMain ? frmMain->Options.Dirs.HelpDir : QCoreApplication::applicationDirPath() + QStringLiteral("/Help/");
}

// Makes an absolute path with forward slashes. From a page in "/h/en/" the name "..\a.html"
// becomes "/h/a.html". Before a page is loaded, and after a compiled help file, BaseFolder is
// empty and the help folder is used.
QString TframeHelpViewer::ResolveName(const QString& name) const
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(n).isRelative())
        n = QDir(htmWelcome->BaseFolder.isEmpty() ? helpDir() : htmWelcome->BaseFolder).filePath(n);
    return QDir::cleanPath(n);
}

// Canonical paths resolve links and "..", so the real locations are compared. The added slash
// keeps "/v/Help2/a.html" from matching "/v/Help". A missing folder or an empty m_loadedFile gives
// an empty path and the answer false.
bool TframeHelpViewer::ShowsOwnHelpPage() const
{
    const QString dir = QFileInfo(helpDir()).canonicalFilePath();
    const QString page = QFileInfo(m_loadedFile).canonicalFilePath();
    return !dir.isEmpty() && !page.isEmpty() && page.startsWith(dir + QLatin1Char('/'));
}

// The names set here are provisional: LoadHelpHTML replaces them with the resolved path and, if
// the page has one, its title.
void TframeHelpViewer::OpenHelpPage(const QString& path)
{
    SetPagePath(path);
    SetCaption(fileNameOf(path));
    LoadHelpHTML(path);
}

// m_loadedFile changes only together with the browser's content. After a missing or unreadable
// file both stay with the page loaded before, so ShowsOwnHelpPage still judges the page on screen.
void TframeHelpViewer::LoadHelpHTML(const QString& path)
{
    const QString name = ResolveName(path);
    // The tab names the page shown, also when it turns out to be missing.
    SetPagePath(name);
    SetCaption(fileNameOf(name));
    if (!QFileInfo(name).isFile()) {
        m_services.WarnTitled(QStringLiteral("Vistrel"), QStringLiteral("File not found!\n") + name);
        return;
    }
    if (name.endsWith(QLatin1String(".chm"), Qt::CaseInsensitive)) {
        // Compiled help is no HTML page; reading it as one would show its raw bytes.
        m_loadedFile.clear();
        htmWelcome->BaseFolder.clear();
        htmWelcome->setPlainText(QStringLiteral("[") + name
                                 + QStringLiteral("] is a compiled help file; open it with a viewer for such files."));
        return;
    }
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
        m_services.WarnTitled(QStringLiteral("Vistrel"),
                              QStringLiteral("Unable to Load HTML File\n") + name + QLatin1Char('\n') + f.errorString());
        return;
    }
    const QByteArray bytes = f.read(kMaxPageBytes);
    m_loadedFile = name;
    // Set before setHtml, because reading the page can already call loadResource for a relative
    // style sheet or image.
    htmWelcome->BaseFolder = QFileInfo(name).absolutePath() + QLatin1Char('/');
    htmWelcome->document()->setMetaInformation(QTextDocument::DocumentUrl, QUrl::fromLocalFile(name).toString());
    // The bytes are read as UTF-8 whatever charset the page declares.
    htmWelcome->setHtml(QString::fromUtf8(bytes));
    const QString title = htmWelcome->documentTitle().trimmed();
    if (!title.isEmpty())
        SetCaption(title);
}

// Keys must be upper case, as the host is upper-cased for the lookup. An unknown host gives an
// empty string, which the caller takes as no command.
QString TframeHelpViewer::ActionForHost(const QString& host)
{
    static const QHash<QString, QString> table = {
        {"OPEN", "actFileOpen"},
        {"OPENANY", "actFileOpen"},
        {"NEWIMAGE", "actFileNew"},
        {"OPENDIRECTORY", "actFileOpenDirectory"},
        {"OPENSLIDESHOW", "actFileOpenSlideshow"},
        {"OPENHEXEDITOR", "actFileOpenIntoHexEditor"},
        {"NEWCOLLECTION", "actFileNewCollection"},
        {"NEWCOMICBOOK", "actFileNewComicBook"},
        {"NEWCOMICLIBRARY", "actFileNewComicLibrary"},
        {"NEWIVLIST", "actFileNewIVList"},
        {"NEWSLIDESHOW", "actFileNewSlideShow"},
        {"CATEGORYMANAGER", "actToolsCategoryManager"},
        {"BOOKMARKMANAGER", "actToolsBookmarkManager"},
        {"DIRREPOMANAGER", "actToolsManageDirectoryRepository"},
        {"RECENTCATMANAGER", "actToolsRecentCatManager"},
        {"SIZEPRESETMANAGER", "actToolsSizePresetManager"},
        {"TAGGEDFILESMANAGER", "actToolsTaggedFilesManager"},
        {"VIEWCOLLECTIONREPO", "actToolsViewRepo"},
    };
    return table.value(host.toUpper());
}

void TframeHelpViewer::htmWelcomeHotClick(const QUrl& link)
{
    const QString scheme = link.scheme().toUpper();
    // A link such as "#top" has neither scheme nor path and stays within the page. It must be
    // caught first, as the file branch at the end would see an empty path.
    if (scheme.isEmpty() && link.path().isEmpty() && link.hasFragment()) {
        htmWelcome->scrollToAnchor(link.fragment());
        return;
    }
    if (scheme == QLatin1String("ACTION")) {
        // Commands run only from the program's own pages, never from a page opened from elsewhere.
        if (!ShowsOwnHelpPage() || !frmMain)
            return;
        const QString host = link.host().toUpper();
        if (host == QLatin1String("MRU")) {
            popMRU->popup(QCursor::pos());
        } else if (host == QLatin1String("SETTINGS")) {
            frmMain->OpenPath(QStringLiteral("about://settings"));
        } else if (host == QLatin1String("ABOUT")) {
            frmMain->OpenPath(QStringLiteral("about://about"));
        } else if (host == QLatin1String("LOADANYFILE")) {
            const QString target = ResolveName(link.path());
            // A missing file or a folder is passed over without a message.
            if (!target.trimmed().isEmpty() && QFileInfo(target).isFile())
                frmMain->OpenPath(target);
        } else if (const QString action = ActionForHost(host); !action.isEmpty()) {
            if (QAction* a = frmMain->Action(action))
                a->trigger();
        }
        return;
    }
    if (scheme == QLatin1String("HTTP") || scheme == QLatin1String("HTTPS") || scheme == QLatin1String("FTP")
        || scheme == QLatin1String("FTPS") || scheme == QLatin1String("MAILTO")) {
        QDesktopServices::openUrl(link);
        return;
    }
    // What remains is a file: link or one without a scheme; any other scheme is ignored.
    if (!scheme.isEmpty() && scheme != QLatin1String("FILE"))
        return;
    const QString target = ResolveName(link.isLocalFile() ? link.toLocalFile() : link.path());
    if (!target.trimmed().isEmpty() && QFileInfo(target).isFile()) {
        LoadHelpHTML(target);
        // Only after loading, since the anchor belongs to the new page.
        if (link.hasFragment())
            htmWelcome->scrollToAnchor(link.fragment());
    }
}

// Rebuilds the menu each time it is about to show, so it follows the current history. Without a
// main window it stays empty.
void TframeHelpViewer::popMRUPopup()
{
    popMRU->clear();
    if (!frmMain)
        return;
    const QString cfg = frmMain->Options.ConfigFile;
    // Has to run before the list is read, so that the menu shows the tidied section.
    TidyMRUSection(cfg, QStringLiteral("History"));
    QStringList history;
    TBigIniFile(cfg).ReadNumberedList(QStringLiteral("History"), history);
    for (const QString& e : history) {
        QAction* a = popMRU->addAction(PathIcon(PathIconIndex(e)), RecentCaption(e));
        a->setData(e);
        // The entry is copied into the handler because the list is gone by the time of the click.
        // The file is tested then, as it may have been removed while the menu was open.
        connect(a, &QAction::triggered, this, [e] {
            if (frmMain && QFileInfo(e).isFile())
                frmMain->OpenPath(e);
        });
    }
}

// May be called more than once: a kind that is registered already keeps its factory. The help page
// needs the services to show warnings, while the about page takes none.
void RegisterShellPages()
{
    if (!IsPageKindRegistered(PageKind::Help))
        RegisterPageKind(PageKind::Help, [](IVistrelServices& services) { return new TframeHelpViewer(services); });
    if (!IsPageKindRegistered(PageKind::About))
        RegisterPageKind(PageKind::About, [](IVistrelServices&) { return new TFrameAbout; });
}
