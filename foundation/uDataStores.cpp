/*
 * Keeps small INI-based records of where the user left off in folders and comics, and also counts
 * pages in comic archives and plays sounds. The store routines take their file locations from
 * ProgramDataPaths, which returns a copy of the shared paths made under a mutex. In the folder
 * repository and the comic registry each item has its own section, and a numbered list names the
 * registered items. Routines that remove an item must therefore drop both its section and its list
 * line.
 */
#include "uDataStores.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <optional>

#ifdef VISTREL_HAVE_MULTIMEDIA
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#endif

#include "uBigIni.h"
#include "uSettings.h"
#include "uFileKinds.h"
#include "uFileUtils.h"
#include "uHost.h"

namespace {

QMutex g_pathsLock;
// Empty means no paths have been handed over; the defaults are then worked out anew on each
// request, so they follow the host.
std::optional<TProgramDataPaths> g_paths;

// Paths that differ only in letter case count as one entry.
bool containsNoCase(const QStringList& list, const QString& s)
{
    return list.contains(s, Qt::CaseInsensitive);
}

// The stable sort keeps entries that differ only in case in their existing order, so repeated
// saves do not shuffle them.
void sortNoCase(QStringList& list)
{
    std::stable_sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

} // namespace

TProgramDataPaths DefaultProgramDataPaths()
{
    TProgramDataPaths p;
    // The separator is added first because the paths below are formed by plain concatenation.
    p.AppDir = AddTrailingBackslash(Host().DataFolder());
    p.ConfigFile = Host().MainIniFile();
    p.DirRepositoryFile = p.AppDir + QStringLiteral("Dir.Dir");
    p.CategoriesDir = p.AppDir + QStringLiteral("Categories/");
    p.CategoryFile = p.AppDir + QStringLiteral("Categories.lst");
    return p;
}

void SetProgramDataPaths(const TProgramDataPaths& paths)
{
    QMutexLocker lock(&g_pathsLock);
    g_paths = paths;
    // The other routines append names to these folders or rely on the documented ending, so it is
    // enforced here whatever the caller passed.
    g_paths->AppDir = AddTrailingBackslash(g_paths->AppDir);
    g_paths->CategoriesDir = AddTrailingBackslash(g_paths->CategoriesDir);
}

void ResetProgramDataPaths()
{
    QMutexLocker lock(&g_pathsLock);
    g_paths.reset();
}

TProgramDataPaths ProgramDataPaths()
{
    QMutexLocker lock(&g_pathsLock);
    // The defaults are built while the lock is held. QMutex is not recursive, so
    // DefaultProgramDataPaths and the host calls in it must not come back to ProgramDataPaths, or
    // the thread would block on itself.
    return g_paths ? *g_paths : DefaultProgramDataPaths();
}

QString FileRegFile()
{
    return AddTrailingBackslash(ProgramDataPaths().AppDir) + QStringLiteral("FileReg.cfg");
}

QString GetDirectoryLastImage(const QString& folder)
{
    if (folder.isEmpty())
        return QString();
    TBigIniFile ini(ProgramDataPaths().DirRepositoryFile);
    // Section names carry the trailing separator, so a folder given with or without it reaches the
    // same record.
    return ini.ReadString(AddTrailingBackslash(folder), QStringLiteral("LastImage"), QString());
}

bool SetDirectoryLastImage(const QString& folder, const QString& image)
{
    if (folder.isEmpty())
        return false;
    const QString section = AddTrailingBackslash(folder);
    TBigIniFile ini(ProgramDataPaths().DirRepositoryFile);
    ini.WriteString(section, QStringLiteral("LastImage"), image);
    QStringList index;
    ini.ReadNumberedList(QStringLiteral("Index"), index);
    // A folder already listed under another letter case is not listed again.
    if (!containsNoCase(index, section))
        index.append(section);
    sortNoCase(index);
    ini.WriteNumberedList(QStringLiteral("Index"), index);
    return ini.UpdateFile();
}

bool TidyDirectoryRepository()
{
    TBigIniFile ini(ProgramDataPaths().DirRepositoryFile);
    QStringList index;
    ini.ReadNumberedList(QStringLiteral("Index"), index);
    // Going backwards keeps the indexes still to be visited valid when an entry is removed.
    for (qsizetype i = index.size() - 1; i >= 0; --i) {
        const QString folder = AddTrailingBackslash(index[i]);
        if (!QFileInfo(folder).isDir()) {
            ini.EraseSection(folder);
            index.removeAt(i);
        }
    }
    // The second pass brings the remaining entries to one form: "/pics" and "/Pics/" end up as the
    // single line "/pics/", the first one met. Duplicates lose only their list line; no section is
    // erased for them.
    QStringList tidy;
    for (const QString& entry : index) {
        const QString folder = AddTrailingBackslash(entry);
        if (!containsNoCase(tidy, folder))
            tidy.append(folder);
    }
    sortNoCase(tidy);
    ini.WriteNumberedList(QStringLiteral("Index"), tidy);
    return ini.UpdateFile();
}

bool RemoveDirectoryFromRepository(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString section = AddTrailingBackslash(folder);
    TBigIniFile ini(ProgramDataPaths().DirRepositoryFile);
    QStringList index;
    ini.ReadNumberedList(QStringLiteral("Index"), index);
    // Every matching line goes, not just the first. A folder that was not registered is no error;
    // the result tells only whether the file was saved.
    index.removeIf([&](const QString& e) { return e.compare(section, Qt::CaseInsensitive) == 0; });
    sortNoCase(index);
    ini.EraseSection(section);
    ini.WriteNumberedList(QStringLiteral("Index"), index);
    return ini.UpdateFile();
}

// The path serves as the section name exactly as given, so reading and storing must use the same
// spelling.
int GetComicLastPage(const QString& comic)
{
    if (comic.isEmpty())
        return 0;
    TBigIniFile ini(FileRegFile());
    return ini.ReadInteger(comic, QStringLiteral("LastPage"), 0);
}

bool SetComicLastPage(const QString& comic, int page)
{
    if (comic.isEmpty())
        return false;
    TBigIniFile ini(FileRegFile());
    QStringList files;
    ini.ReadNumberedList(QStringLiteral("Files"), files);
    // A comic deleted from a folder that is present is forgotten; one whose folder is away (an
    // unmounted disk, a path written on Windows) keeps its page for when it comes back.
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
        const QFileInfo fi(files[i]);
        // All three conditions are needed: a path that is not absolute here cannot be judged, and
        // a missing parent folder means the disk may just be away.
        if (QDir::isAbsolutePath(files[i]) && !fi.exists() && fi.absoluteDir().exists()) {
            ini.EraseSection(files[i]);
            files.removeAt(i);
        }
    }
    // A comic already listed keeps its place; reading it again does not move it to the front.
    if (!containsNoCase(files, comic))
        files.prepend(comic);
    ini.WriteNumberedList(QStringLiteral("Files"), files);
    // The page is written after the pruning, so if this comic's own file is gone its fresh record
    // is not erased with the old one.
    ini.WriteInteger(comic, QStringLiteral("LastPage"), page);
    return ini.UpdateFile();
}

bool TidyMRUSection(const QString& iniFile, const QString& section)
{
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList list;
    ini.ReadNumberedList(section, list);
    static const char* const kAddresses[] = {"http:", "https:", "ftp:", "about:"};
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const QString lower = list[i].toLower();
        // The address may stand anywhere in the entry, not only at its start, and in any letter
        // case.
        const bool address = std::any_of(std::begin(kAddresses), std::end(kAddresses),
            [&](const char* a) { return lower.contains(QLatin1String(a)); });
        if (!address && (list[i].isEmpty() || !QFileInfo::exists(list[i])))
            list.removeAt(i);
    }
    ini.WriteNumberedList(section, list);
    return iniStore.Save();
}

void ReadSettingsList(const QString& section, QStringList& list)
{
    TSettingsFile iniStore(ProgramDataPaths().ConfigFile);
    TBigIniFile& ini = iniStore.Ini();
    ini.ReadNumberedList(section, list);
}

// Callers tell two kinds of -1 apart by the error text: it stays empty for a file that is simply
// no comic archive and is filled when reading failed.
int CountComicPages(const QString& archivePath, QString* error)
{
    if (error)
        error->clear();
    const QFileInfo fi(archivePath);
    if (!fi.isFile()) {
        if (error)
            *error = QStringLiteral("[%1] - File not found!").arg(archivePath);
        return -1;
    }
    if (fi.size() == 0)
        return -1;
    // Opening the file once through Qt obtains the system's reason, such as missing permission.
    // Without this step the failure would surface at the archive open below, which reports no
    // reason.
    if (QFile probe(archivePath); !probe.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("[%1] - %2").arg(archivePath, probe.errorString());
        return -1;
    }

    // Frees the archive handle on every way out, the error returns included.
    struct Closer {
        void operator()(archive* a) const { archive_read_free(a); }
    };
    std::unique_ptr<archive, Closer> a(archive_read_new());
    // Only these four formats are enabled, so a tar file renamed to ".cbz" is refused when opened.
    archive_read_support_format_zip(a.get());
    archive_read_support_format_7zip(a.get());
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    // A readable file that none of the comic formats claims by its signature: no pages.
    if (archive_read_open_filename(a.get(), QFile::encodeName(archivePath).constData(), 64 * 1024) != ARCHIVE_OK)
        return -1;
    int pages = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF)
            break;
        // A warning still delivers a usable entry and counting goes on. Any other result gives up
        // the whole count; a partial number is never returned.
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            if (error)
                *error = QStringLiteral("[%1] - %2").arg(archivePath, QString::fromUtf8(archive_error_string(a.get())));
            return -1;
        }
        if (archive_entry_filetype(entry) != AE_IFDIR) {
            // The UTF-8 name is null when the stored name cannot be converted; the raw name is
            // then read in the local encoding.
            const char* utf8 = archive_entry_pathname_utf8(entry);
            const QString name = utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(entry));
            // Whole extensions of the image list; sub-folders count, folders do not.
            if (ExtensionInList(LowerFileExt(name), ImageExtensionList))
                ++pages;
        }
        archive_read_data_skip(a.get());
    }
    return pages;
}

void PlaySoundFile(const QString& path)
{
#ifdef VISTREL_HAVE_MULTIMEDIA
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !QFileInfo(path).isFile())
        return;
    // The application owns the effect in case it outlives this call at shutdown; otherwise it
    // deletes itself after playing, on an error or when the timer runs out.
    auto* effect = new QSoundEffect(app);
    // Loading is asynchronous, so play has to wait for the Ready status.
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Ready)
            effect->play();
        else if (effect->status() == QSoundEffect::Error)
            effect->deleteLater();
    });
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        // The signal comes at the start as well as at the end; only the end may delete the effect.
        if (!effect->isPlaying())
            effect->deleteLater();
    });
    // Without an audio device the effect may never get ready; do not keep it forever.
    QTimer::singleShot(120000, effect, &QObject::deleteLater);
    // The source is set last, so that no status change is missed by the connections above.
    effect->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
#else
    Q_UNUSED(path);
#endif
}
