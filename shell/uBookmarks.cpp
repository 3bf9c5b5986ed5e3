#include "uBookmarks.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

#include "foundation/uBigIni.h"
#include "foundation/uFileUtils.h"
#include "uMain.h"
#include "uShellPrompts.h"

namespace {
const QString kFolders = QStringLiteral("Folders");
const QString kTitle = QStringLiteral("Title");
const QString kContents = QStringLiteral("Contents");

QString withoutExtension(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

QString fileNamePart(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QString folderPart(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

// The dialog used until the lists library provides its own: folder, title and contents.
bool defaultBookmarkDialog(TfrmMain& w, QString& folderKey, const QString& caption, QString& title, QString& contents)
{
    const QString file = w.Options.BookmarkFile;
    if (file.isEmpty())
        return false;
    if (ReadBookmarkFolders(file).isEmpty())
        AddBookmarkFolder(file, QStringLiteral("Default"));
    QDialog dlg(&w);
    dlg.setWindowTitle(caption);
    auto* form = new QFormLayout(&dlg);
    auto* cbo = new QComboBox(&dlg);
    auto* txtTitle = new QLineEdit(title, &dlg);
    auto* txtContents = new QLineEdit(contents, &dlg);
    const QString last = TBigIniFile(w.Options.ConfigFile)
                             .ReadString(QStringLiteral("Dialogs"), QStringLiteral("AddBookMark_LastFolder"), QString());
    for (const BookmarkFolder& f : ReadBookmarkFolders(file)) {
        cbo->addItem(f.Title, f.Key);
        if (f.Key == last)
            cbo->setCurrentIndex(cbo->count() - 1);
    }
    auto* btnNew = new QPushButton(QStringLiteral("New Folder..."), &dlg);
    QObject::connect(btnNew, &QPushButton::clicked, &dlg, [&] {
        const QString name = QInputDialog::getText(&dlg, caption, QStringLiteral("Folder Name:")).trimmed();
        if (name.isEmpty())
            return;
        const QString key = AddBookmarkFolder(file, name);
        if (!key.isEmpty()) {
            cbo->addItem(name, key);
            cbo->setCurrentIndex(cbo->count() - 1);
        }
    });
    form->addRow(QStringLiteral("Folder:"), cbo);
    form->addRow(QString(), btnNew);
    form->addRow(QStringLiteral("Title:"), txtTitle);
    form->addRow(QStringLiteral("Contents:"), txtContents);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    dlg.resize(520, dlg.sizeHint().height());
    if (dlg.exec() != QDialog::Accepted || cbo->currentIndex() < 0)
        return false;
    folderKey = cbo->currentData().toString();
    title = txtTitle->text();
    contents = txtContents->text();
    TBigIniFile cfg(w.Options.ConfigFile);
    cfg.WriteString(QStringLiteral("Dialogs"), QStringLiteral("AddBookMark_LastFolder"), folderKey);
    cfg.UpdateFile();
    return true;
}
}

QString BookmarkStoredTitle(const QString& title)
{
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]+"));
    return QString(title).replace(breaks, QStringLiteral(" ")).trimmed();
}

QString BookmarkSection(const QString& folderKey, const QString& title)
{
    return folderKey + QLatin1Char('_') + BookmarkStoredTitle(title);
}

bool BookmarkExists(const QString& file, const QString& folderKey, const QString& title)
{
    const QString t = BookmarkStoredTitle(title);
    if (folderKey.isEmpty() || t.isEmpty() || file.isEmpty())
        return true;
    TBigIniFile ini(file);
    QStringList titles;
    ini.ReadNumberedList(folderKey, titles);
    for (const QString& existing : titles)
        if (existing.compare(t, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool AppendBookmark(const QString& file, const QString& folderKey, const QString& title, const QString& contents)
{
    if (BookmarkExists(file, folderKey, title))
        return false;
    const QString t = BookmarkStoredTitle(title);
    TBigIniFile ini(file);
    QStringList titles;
    ini.ReadNumberedList(folderKey, titles);
    titles << t;
    ini.WriteNumberedList(folderKey, titles);
    const QString section = BookmarkSection(folderKey, t);
    ini.WriteString(section, kTitle, t);
    // A path holds no line break; one pasted with a line break keeps its first line.
    ini.WriteString(section, kContents, contents.section(QRegularExpression(QStringLiteral("[\\r\\n]")), 0, 0).trimmed());
    return ini.UpdateFile();
}

QString AddBookmarkFolder(const QString& file, const QString& title)
{
    TBigIniFile ini(file);
    QStringList keys;
    ini.ReadNumberedList(kFolders, keys);
    const QString key = NewGUIDString();
    keys << key;
    ini.WriteNumberedList(kFolders, keys);
    ini.WriteString(key, kTitle, BookmarkStoredTitle(title));
    return ini.UpdateFile() ? key : QString();
}

QList<BookmarkFolder> ReadBookmarkFolders(const QString& file)
{
    QList<BookmarkFolder> out;
    if (file.isEmpty() || !QFileInfo::exists(file))
        return out;
    TBigIniFile ini(file);
    QStringList keys;
    ini.ReadNumberedList(kFolders, keys);
    for (const QString& key : keys) {
        BookmarkFolder f{key, ini.ReadString(key, kTitle, QString()), {}};
        if (f.Title.isEmpty())
            continue;
        QStringList titles;
        ini.ReadNumberedList(key, titles);
        for (const QString& t : titles) {
            if (t.isEmpty())
                continue;
            const QString section = key + QLatin1Char('_') + t;
            const QString title = ini.ReadString(section, kTitle, QString());
            if (!title.isEmpty())
                f.Marks << Bookmark{title, ini.ReadString(section, kContents, QString())};
        }
        out << f;
    }
    return out;
}

bool IsBookmarkAddress(const QString& text, bool withImage)
{
    const QString l = text.toLower();
    for (const char* m : {"http:", "https:", "file:", "about:", "ftp:"})
        if (l.contains(QLatin1String(m)))
            return true;
    return withImage && l.contains(QLatin1String("image:"));
}

QString BookmarkShortName(const QString& text, bool withImage)
{
    if (IsBookmarkAddress(text, withImage)) {
        QString doc = UrlDocument(text);
        if (doc.endsWith(QLatin1Char('?')))
            doc.chop(1);
        return withoutExtension(doc);
    }
    if (QFileInfo(EnsureTrailingBackslash(text)).isDir())
        return LastFolderName(EnsureTrailingBackslash(text));
    return withoutExtension(fileNamePart(text));
}

QString ProposedBookmarkTitle(const QString& pagePath)
{
    return BookmarkShortName(pagePath, true) + QLatin1Char('[') + LastFolderName(folderPart(pagePath))
        + QLatin1Char(']');
}

QString ProposedCurrentItemTitle(const QString& item, const QString& pagePath)
{
    const QString i = item.trimmed();
    const QString p = pagePath.trimmed();
    const QString page = p.isEmpty() ? LastFolderName(folderPart(i)) : BookmarkShortName(p, false);
    return BookmarkShortName(i, false) + QStringLiteral(" - [") + page + QLatin1Char(']');
}

BookmarkTarget BookmarkTargetOf(const QString& hint)
{
    const QFileInfo fi(hint);
    if (!hint.isEmpty() && (fi.isFile() || fi.isDir()))
        return BookmarkTarget::OpenPath;
    const QUrl url(hint.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return BookmarkTarget::OpenInBrowser;
    return BookmarkTarget::Missing;
}

TBookmarkCommands::TBookmarkCommands(TfrmMain& w) : QObject(&w), m_w(w)
{
    setObjectName(QStringLiteral("BookmarkCommands"));
    ShowBookmarkAdd = [this](QString& key, const QString& caption, QString& title, QString& contents) {
        return defaultBookmarkDialog(m_w, key, caption, title, contents);
    };
    OpenInBrowser = [](const QString& url) { QDesktopServices::openUrl(QUrl(url.trimmed(), QUrl::StrictMode)); };
    if (QAction* a = m_w.Action(QStringLiteral("actBookmarksAdd")))
        connect(a, &QAction::triggered, this, &TBookmarkCommands::actBookmarksAddExecute);
    if (QAction* a = m_w.Action(QStringLiteral("actBookmarksAddCurrent")))
        connect(a, &QAction::triggered, this, &TBookmarkCommands::actBookmarksAddCurrentExecute);
}

void TBookmarkCommands::actBookmarksAddExecute()
{
    if (m_w.txtAddress->currentText().isEmpty())
        return;
    const QString p = m_w.ActivePagePath();
    QString key, title = ProposedBookmarkTitle(p), contents = p;
    if (!ShowBookmarkAdd(key, QStringLiteral("Add Bookmark"), title, contents) || key.isEmpty())
        return;
    if (AppendBookmark(m_w.Options.BookmarkFile, key, title, contents))
        m_w.RebuildMenus();
}

void TBookmarkCommands::actBookmarksAddCurrentExecute()
{
    const QString item = m_w.ActivePageItem().trimmed();
    if (item.isEmpty())
        return;
    QString key, title = ProposedCurrentItemTitle(item, m_w.ActivePagePath()), contents = item;
    if (!ShowBookmarkAdd(key, QStringLiteral("Add Bookmark"), title, contents) || key.isEmpty())
        return;
    AppendBookmark(m_w.Options.BookmarkFile, key, title, contents);
    m_w.RebuildMenus();
}

void TBookmarkCommands::mnuBookMarkItemClick(const QString& hint)
{
    switch (BookmarkTargetOf(hint)) {
    case BookmarkTarget::OpenPath:
        m_w.OpenPath(hint);
        m_w.AddToMRU(QStringLiteral("History"), hint, 500);
        m_w.AddToMRU(QStringLiteral("MRU"), hint, 500);
        break;
    case BookmarkTarget::OpenInBrowser:
        OpenInBrowser(hint);
        break;
    case BookmarkTarget::Missing:
        ShellPrompts::Warning(QStringLiteral("Vistrel"), QStringLiteral("That bookmark file no longer exists!"));
        break;
    }
}
