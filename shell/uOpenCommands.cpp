/*
 * Connects the window's New, Open, clipboard and search actions to methods that ask for a path,
 * prepare or write a file, and open the result in the main window. The constructor makes the
 * connections, and each triggered command is dropped while the window is busy. Paths come from one
 * chooser, where an empty answer means cancelled, and the chosen folder is remembered in the
 * window's options for the next dialog. New documents are written to disk first and opened after
 * that, so a failed write leaves no tab behind. Some commands run through replaceable callbacks
 * and show a status message when none is set.
 */
#include "uOpenCommands.h"
#include "uDLGNewImage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QSpinBox>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/uAtomicWrite.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uFileKinds.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uTextUtils.h"
#include "foundation/uWallpaper.h"
#include "foundation/uWallpaperList.h"
#include "uMain.h"
#include "uPageKinds.h"
#include "uStepRun.h"

const QString& kKnownFormatsFilter = KnownFormatsAndDocumentsFilter;

namespace {
const QString kTitle = QStringLiteral("Vistrel");

// A blank folder stays empty, so the dialog is not sent to a lone separator.
QString startIn(const QString& folder) { return folder.trimmed().isEmpty() ? QString() : AddTrailingBackslash(folder); }

// The folder holding a chosen file, with a trailing "/".
QString folderOf(const QString& file) { return AddTrailingBackslash(QFileInfo(file).absolutePath()); }

// Trailing slashes are dropped first so that a folder gets a name too: "/pics/cats/" becomes
// "/pics/cats" and gives "cats". The size test stops the loop at a single "/", which gives an
// empty name. Without any slash lastIndexOf returns -1, the start becomes 0 and the whole text is
// returned.
QString fileNameOf(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

// The folder part of a path, with its trailing "/"; empty when there is none.
QString holdingFolderOf(const QString& path)
{
    // "/pics/a.jpg" has its last slash at 5, so the first 6 characters, "/pics/", are returned. A
    // path that already ends in a slash comes back unchanged.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString notAvailable(const QString& what) { return what + QStringLiteral(" cannot be created yet"); }

// Milliseconds since the system started, as decimal text.
QString tickCount()
{
    // The timer must be started before it is read, since the reference time of an invalid timer is
    // undefined. What is read is the starting moment itself, not an elapsed time.
    QElapsedTimer t;
    t.start();
    return QString::number(t.msecsSinceReference());
}

// The path without its extension, and the extension with its dot.
std::pair<QString, QString> splitExtension(const QString& path)
{
    const QFileInfo fi(path);
    const QString suffix = fi.suffix();
    // Just the last extension is split off. For "/p/a.png" the suffix has 3 characters and the
    // path 8, so 8 - 3 - 1 = 4 characters remain, "/p/a", and the second part is ".png". Joining
    // both parts gives the path again, also when there is no extension.
    if (suffix.isEmpty())
        return {path, QString()};
    return {path.left(path.size() - suffix.size() - 1), QLatin1Char('.') + suffix};
}

// Writes a new document file whole. A file it replaces (the user agreed in the save question)
// goes to the trash once the new contents are written, before they take its place.
bool writeNewDocument(const QString& file, const QByteArray& bytes, QString* error)
{
    // The error text is set on failure alone; after a success the caller's string is untouched.
    const WriteResult w = WriteFileAtomic(file, bytes, OldFilePolicy::Trash);
    if (!w)
        *error = w.message;
    return w.ok();
}

// A clipboard line as a path or address: "file://" addresses become local paths.
QString clipboardEntry(const QString& line)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        return QUrl(t).toLocalFile();
    return t;
}
}

// The window is the QObject parent and so destroys this object along with itself.
TOpenCommands::TOpenCommands(TfrmMain& w) : QObject(&w), m_w(w)
{
    setObjectName(QStringLiteral("OpenCommands"));
    // The question is held in a member so that it can be replaced; actFileNewExecute calls it
    // through that member, and this default shows the dialog.
    AskNewImage = [this](const QString& filter) { return defaultAskNewImage(filter); };
    const std::pair<const char*, void (TOpenCommands::*)()> commands[] = {
        {"actFileNew", &TOpenCommands::actFileNewExecute},
        {"actLibraryNew", &TOpenCommands::actLibraryNewExecute},
        {"actFileNewIVList", &TOpenCommands::actFileNewIVListExecute},
        {"actFileNewComicLibrary", &TOpenCommands::actFileNewComicLibraryExecute},
        {"actFileNewCollection", &TOpenCommands::actFileNewCollectionExecute},
        {"actFileNewComicBook", &TOpenCommands::actFileNewComicBookExecute},
        {"actFileNewMFile", &TOpenCommands::actFileNewMFileExecute},
        {"actFileOpen", &TOpenCommands::actFileOpenExecute},
        {"actFileOpenDirectory", &TOpenCommands::actFileOpenDirectoryExecute},
        {"actFileOpenIntoHexEditor", &TOpenCommands::actFileOpenIntoHexEditorExecute},
        {"actEditOpenFromClipboard", &TOpenCommands::actEditOpenFromClipboardExecute},
        {"actEditPasteAsNewImage", &TOpenCommands::actEditPasteAsNewImageExecute},
        {"actSearchFindInDirectories", &TOpenCommands::actSearchFindInDirectoriesExecute},
        {"actSearchInList", &TOpenCommands::actSearchInListExecute},
    };
    // An action the window does not have is skipped. The method pointer is copied into the lambda
    // because the table is local to the constructor and is gone by the time an action fires.
    for (const auto& [name, fn] : commands)
        if (QAction* a = m_w.Action(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, [this, fn = fn] {
                // Tested at the moment of the trigger, as the busy state changes after the
                // connection is made.
                if (!m_w.Busy())
                    (this->*fn)();
            });
}

// Holds the same names as the table in the constructor. Neither list is built from the other, so a
// command that is added or renamed has to be changed in both.
QStringList TOpenCommands::CommandNames()
{
    return {QStringLiteral("actFileNew"), QStringLiteral("actLibraryNew"), QStringLiteral("actFileNewIVList"),
            QStringLiteral("actFileNewComicLibrary"), QStringLiteral("actFileNewCollection"),
            QStringLiteral("actFileNewComicBook"), QStringLiteral("actFileNewMFile"), QStringLiteral("actFileOpen"),
            QStringLiteral("actFileOpenDirectory"), QStringLiteral("actFileOpenIntoHexEditor"),
            QStringLiteral("actEditOpenFromClipboard"), QStringLiteral("actEditPasteAsNewImage"),
            QStringLiteral("actSearchFindInDirectories"), QStringLiteral("actSearchInList")};
}

QString TOpenCommands::chooseFile(const TFileRequest& r)
{
    if (r.Kind == TFileRequest::Folder)
        return m_w.ChooseFolder(r.Title, r.StartFolder);
    // Save requests give the extension with its dot, and the dot is cut off before it goes to the
    // window: ".ivList" becomes "ivList".
    if (r.Kind == TFileRequest::Save)
        return m_w.ChooseSaveFile(r.Title, r.Filter, r.StartFolder, true,
                                  r.DefaultExt.startsWith(QLatin1Char('.')) ? r.DefaultExt.mid(1) : r.DefaultExt);
    return m_w.ChooseOpenFile(r.Title, r.Filter, r.StartFolder);
}

// Returns a page in every case. When no page can be created for the kind, a placeholder carrying
// the message takes its place in the tab and is not asked to load anything. A real page is added
// to the window first and loads its document after that.
TframePage* TOpenCommands::openTab(int kind, const QString& path)
{
    TframePage* page = CreatePage(kind, m_w);
    const bool available = page != nullptr;
    if (!page)
        page = new TframeUnavailable(kind, QStringLiteral("This document type cannot be opened yet [%1]").arg(path));
    m_w.AddPage(page, path, fileNameOf(path));
    if (available)
        page->OpenDocument(path);
    else
        m_w.ShowStatus(QStringLiteral("This document type cannot be opened yet [%1]").arg(path));
    return page;
}

// ---------------------------------------------------------------------------------------------
// New documents

std::optional<TNewImageRequest> TOpenCommands::defaultAskNewImage(const QString& filter)
{
    TfrmDLGNewImage dlg(m_w, &m_w);
    dlg.Filter = filter;
    // Cancelling gives no request at all, which the caller can tell from an accepted dialog with a
    // blank file name. The fields are read while the dialog still exists.
    if (m_w.ExecDialog(dlg) != QDialog::Accepted)
        return std::nullopt;
    TNewImageRequest r;
    r.FileName = dlg.feFilename->text().trimmed();
    r.Width = dlg.seWidth->value();
    r.Height = dlg.seHeight->value();
    r.Transparent = dlg.chkTransparent->isChecked();
    r.Background = dlg.Background();
    return r;
}

void TOpenCommands::actFileNewExecute()
{
    m_w.WarnTitled(kTitle, QStringLiteral("This functionality is incomplete, the dialog that follows is for testing only!"));
    const auto request = AskNewImage(WritableFormatsFilter);
    if (!request)
        return;
    CreateNewImage(*request);
}

// Returns the path that was written, or an empty string when no image was created. A blank name
// ends it without a message; the later failures are shown in the status line.
QString TOpenCommands::CreateNewImage(const TNewImageRequest& request)
{
    if (request.FileName.trimmed().isEmpty())
        return {};
    // QImage is also null for a zero or negative size, so the size is tested first. Otherwise the
    // memory message below would be shown for a wrong size.
    if (request.Width < 1 || request.Height < 1) {
        m_w.ShowStatus(QStringLiteral("A new image needs a width and a height"));
        return {};
    }
    QImage bitmap(request.Width, request.Height, QImage::Format_ARGB32);
    if (bitmap.isNull()) {
        m_w.ShowStatus(QStringLiteral("Not enough memory for an image of that size"));
        return {};
    }
    // A new QImage has undefined pixels, so it must be filled before it is saved. Transparent
    // takes precedence over the background colour and needs the alpha channel of ARGB32.
    bitmap.fill(request.Transparent ? QColor(Qt::transparent) : request.Background);

    // The name that is really written (formats without a writer are saved as PNG).
    QString name = ImageOutputName(request.FileName);
    if (QFileInfo::exists(name)) {
        m_w.WarnTitled(QStringLiteral("Create New Image"),
                              QStringLiteral("File Exists!  So it will be placed in the recycle bin to make room for new file!"));
        // Three steps free the name. If the trash refuses "/p/a.png", the old file is renamed to
        // something like "/p/a - Renamed [5000].png" and the new image keeps its name. If that
        // fails too, the old file stays where it is and the new image becomes something like "/p/a
        // - (5001).png". The tick count is read anew for each name, so the two numbers can differ.
        if (!MoveToTrash(name)) {
            const auto [stem, ext] = splitExtension(name);
            const QString renamed = stem + QStringLiteral(" - Renamed [") + tickCount() + QLatin1Char(']') + ext;
            if (!QFile::rename(name, renamed)) {
                name = stem + QStringLiteral(" - (") + tickCount() + QLatin1Char(')') + ext;
                m_w.WarnTitled(QStringLiteral("Create New Image"),
                                      QStringLiteral("Failed to Recycle, Failed to Rename!\nChanging new image filename to [")
                                          + name + QLatin1Char(']'));
            }
        }
    }
    ImageSaveOptions options;
    options.replaceExisting = false;  // the old file was moved aside above; never overwrite one
    const ImageSaveResult saved = SaveImageFile(name, bitmap, options);
    // Success needs both the saver's word and a file on disk under the name it reports. That
    // reported name is then opened and returned, not the requested one.
    if (!saved.ok() || !QFileInfo::exists(saved.writtenName)) {
        m_w.ShowStatus(QStringLiteral("Could not create [") + name + QStringLiteral("]: ") + saved.message);
        return {};
    }
    m_w.OpenPath(saved.writtenName);
    return saved.writtenName;
}

void TOpenCommands::actLibraryNewExecute() { m_w.InformTitled(kTitle, QStringLiteral("New Library File: WIP")); }

void TOpenCommands::actFileNewIVListExecute()
{
    recDirOptions& dirs = m_w.Options.Dirs;
    const QString file = chooseFile({TFileRequest::Save, QStringLiteral("Create new IVList..."), startIn(dirs.DocumentDir),
                                     QStringLiteral("IVList Files|*.ivList"), QStringLiteral(".ivList")});
    if (file.isEmpty())
        return;
    // The command update waits while the new list is set up.
    m_w.SetBusy(true);
    QString error;
    if (!writeNewDocument(file, {}, &error)) {
        // Busy has to be cleared on this way out as well as at the end; left set, it would block
        // the commands connected in the constructor.
        m_w.SetBusy(false);
        m_w.ShowStatus(QStringLiteral("Unable to write [") + file + QStringLiteral("]: ") + error);
        return;
    }
    dirs.DocumentDir = folderOf(file);
    // The action's checked state at this moment decides which of the two list pages shows the new,
    // empty file.
    const bool tabular = m_w.Action(QStringLiteral("actSettingsTabularView"))->isChecked();
    openTab(tabular ? PageKind::ListTabular : PageKind::IVList, file);
    m_w.AddToMRU(QStringLiteral("MRU"), file, 500);
    m_w.AddToMRU(QStringLiteral("History"), file, 500);
    m_w.SetBusy(false);
}

void TOpenCommands::actFileNewComicLibraryExecute()
{
    // The callback is optional, and without one the user gets a status line in place of a dialog.
    // The next two commands follow the same pattern.
    if (NewComicLibrary)
        NewComicLibrary();
    else
        m_w.ShowStatus(notAvailable(QStringLiteral("Comic libraries")));
}

void TOpenCommands::actFileNewCollectionExecute()
{
    if (NewCollection)
        NewCollection();
    else
        m_w.ShowStatus(notAvailable(QStringLiteral("Collections")));
}

void TOpenCommands::actFileNewComicBookExecute()
{
    if (NewComicBook)
        NewComicBook();
    else
        m_w.ShowStatus(notAvailable(QStringLiteral("Comic book sources")));
}

void TOpenCommands::actFileNewMFileExecute()
{
    recDirOptions& dirs = m_w.Options.Dirs;
    const QString file = chooseFile({TFileRequest::Save, QStringLiteral("Create New Murafin File..."),
                                     startIn(dirs.LastDocumentDir), QStringLiteral("Murafin Files|*.mxFile"),
                                     QStringLiteral(".mxFile")});
    if (file.isEmpty())
        return;
    dirs.LastDocumentDir = folderOf(file);
    // Selection and path of the tab that was active before the new one.
    const QStringList selection = m_w.ActivePageSelection();
    const QString source = m_w.ActivePagePath();
    QStringList lines;
    // The question appears just when something is selected. Answering no leaves the list empty,
    // and the new file is still created and opened.
    if (!selection.isEmpty()
        && m_w.Ask(QStringLiteral("Add From (") + fileNameOf(source) + QStringLiteral(") Tab [")
                             + QString::number(selection.size()) + QStringLiteral("] files?")).IsYes()) {
        QStringList added;
        // Keeps the selection's order and drops repeated paths, folders and files that are not
        // images. The question counts the whole selection, so 5 selected items with one folder
        // among them can give 4 lines.
        for (const QString& p : selection)
            if (!added.contains(p) && QFileInfo(p).isFile() && IsImageFile(p)) {
                added << p;
                lines << FormatWallpaperListLine(p, WallpaperStyle::BestFit);
            }
    }
    QByteArray bytes;
    // Each line, the last one included, ends in CR LF. Without lines the file is written empty.
    for (const QString& l : lines)
        bytes += l.toUtf8() + "\r\n";
    QString error;
    if (!writeNewDocument(file, bytes, &error)) {
        m_w.ShowStatus(QStringLiteral("Unable to write [") + file + QStringLiteral("]: ") + error);
        return;
    }
    openTab(PageKind::WallpaperList, file);
}

// ---------------------------------------------------------------------------------------------
// Opening

void TOpenCommands::actFileOpenExecute()
{
    recDirOptions& dirs = m_w.Options.Dirs;
    const QString file = chooseFile({TFileRequest::Open, QStringLiteral("Load any known format..."),
                                     startIn(dirs.LastDocumentDir), kKnownFormatsFilter, {}});
    if (file.isEmpty())
        return;
    dirs.LastDocumentDir = folderOf(file);
    m_w.OpenPath(file);
}

void TOpenCommands::actFileOpenDirectoryExecute()
{
    recDirOptions& dirs = m_w.Options.Dirs;
    const QString folder = chooseFile({TFileRequest::Folder, QStringLiteral("Load Directory Into Image Browser..."),
                                       startIn(dirs.LastBrowseDir), {}, {}});
    if (folder.isEmpty())
        return;
    // The remembered folder gets a trailing separator, while the recent lists and OpenPath receive
    // the folder as it was chosen.
    dirs.LastBrowseDir = AddTrailingBackslash(folder);
    m_w.AddToMRU(QStringLiteral("History"), folder, 500);
    m_w.AddToMRU(QStringLiteral("MRU"), folder, 500);
    m_w.OpenPath(folder);
}

void TOpenCommands::actFileOpenIntoHexEditorExecute()
{
    recDirOptions& dirs = m_w.Options.Dirs;
    const QString file = chooseFile({TFileRequest::Open, QStringLiteral("Open into Hex Editor..."),
                                     startIn(dirs.LastDocumentDir), kKnownFormatsFilter, {}});
    if (file.isEmpty())
        return;
    // Shares its remembered folder with the ordinary open command and the new .mxFile command, so
    // a choice in one sets where the others start.
    dirs.LastDocumentDir = folderOf(file);
    m_w.OpenHexEditorTab(file);
}

void TOpenCommands::actEditOpenFromClipboardExecute()
{
    // The text is read once and the lines are copied into the step function. The steps run after
    // this method has returned, so they cannot use its locals by reference, and a clipboard that
    // changes meanwhile does not affect them. An empty clipboard splits into one empty line, which
    // its step skips.
    const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    // One entry per turn of the event loop: the window keeps painting and answering between
    // the tabs it opens, and the entries open in the clipboard's order.
    TStepRun::Start(m_w, this, int(lines.size()), [this, lines](int i) {
        const QString entry = clipboardEntry(lines.at(i));
        if (entry.isEmpty())
            return;
        const QFileInfo fi(entry);
        const QString lower = entry.toLower();
        // Both web prefixes are needed, since "https:" does not contain "http:". Addresses are
        // recognised anywhere in the line; text that is neither an address nor an existing file or
        // folder is passed over.
        if (fi.isFile() || fi.isDir() || lower.contains(QLatin1String("http:")) || lower.contains(QLatin1String("https:"))
            || lower.contains(QLatin1String("ftp:")))
            m_w.OpenPath(entry);
    });
}

void TOpenCommands::actEditPasteAsNewImageExecute()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // The clipboard keeps ownership of the mime data, which can be null. Both that case and a
    // clipboard without an image end in the null picture tested next.
    const QImage picture = mime && mime->hasImage() ? QGuiApplication::clipboard()->image() : QImage();
    if (picture.isNull()) {
        m_w.WarnTitled(kTitle, QStringLiteral("No picture to paste!"));
        return;
    }
    TframePage* page = CreatePage(PageKind::ImageViewer, m_w);
    // The page joins the window after it has accepted the picture, so until then it belongs to
    // this method and is deleted here on failure. Deleting a null page does nothing.
    if (!page || !page->OpenBitmap(picture.convertToFormat(QImage::Format_ARGB32))) {
        delete page;
        m_w.ShowStatus(QStringLiteral("Pictures cannot be pasted as new images yet"));
        return;
    }
    // The file name serves just to pick the icon, because "Untitled" has no extension to take one
    // from.
    page->SetTabIcon(FileKindIcon(FileKindOf(QStringLiteral("image.jpg"))));
    m_w.AddPage(page, QStringLiteral("Untitled"), QStringLiteral("Untitled"));
    // The new picture is named at once; cancelling keeps it unsaved in its tab.
    page->SaveDocument();
}

void TOpenCommands::actSearchFindInDirectoriesExecute()
{
    QString folder = holdingFolderOf(m_w.ActivePagePath());
    // A page path without a slash, such as "Untitled", gives no folder, so the folder of the
    // page's current item is tried next.
    if (folder.trimmed().isEmpty())
        folder = holdingFolderOf(m_w.ActivePageItem());
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        folder.clear();
    if (FindInDirectories)
        FindInDirectories(m_w, folder);
    else
        m_w.ShowStatus(QStringLiteral("The folder search is not available yet"));
}

void TOpenCommands::actSearchInListExecute() { m_w.InformTitled(kTitle, QStringLiteral("WIP")); }
