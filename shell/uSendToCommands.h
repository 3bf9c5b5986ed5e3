#pragma once
// The send-to, category and wallpaper commands of the main window. They take what the active
// page offers (its selection, current item or path) and hand it elsewhere: an image list, a
// folder, the clipboard, a new slide show, the batch windows, an external editor, the
// categories, the desktop wallpaper or the wallpaper changer's favourites.
//
// Every file chooser, the category picker and the wallpaper layer are reached through the
// function members below, so tests can answer them; questions and messages go through the
// main window's services (and so to the prompts it was given).
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "foundation/uDLGAddToCategory.h"
#include "foundation/uFileOperations.h"
#include "foundation/uWallpaper.h"

class TfrmMain;

// What the category picker shows and what it was left with.
struct TCategoryPick {
    QString Title;        // "Add File to Category", "Add File(s) to Category", ...
    QStringList Files;    // the files the command works on (no duplicates)
    QStringList Names;    // every category name
    QStringList Checked;  // names checked when the picker opens
    CategoryDialogMode Mode = CategoryDialogMode::AddFiles;
    QString Section;      // the command's section of the main settings
};

class TSendToCommands : public QObject {
    Q_OBJECT
public:
    explicit TSendToCommands(TfrmMain& w);

    // Names of the main-window commands this object answers.
    static const QStringList& CommandNames();

    // The category picker: on OK the checked names and the files as the user edited them,
    // nullopt when cancelled.
    std::function<std::optional<TCategoryDialogResult>(const TCategoryPick&)> PickCategories;
    // Copies the files into the folder under the shared file-operation policy; runs on a
    // worker thread, so it touches nothing but its arguments.
    std::function<FileOpResult(const QStringList& files, const QString& folder, const FileOpOptions& options)>
        CopyFiles;
    // The wallpaper layer.
    std::function<TDesktopApplyResult(const QString& file, int style)> ApplyWallpaper;
    std::function<QString()> CurrentWallpaper;

    // Appends the active page's selection to the image list file.
    void SendToImageList(const QString& listFile);

    void actSendToIVListExecute();
    void actSendToLastExecute();
    void actSendToClipboardExecute();
    void actSendToExternalImageEditorExecute();
    void actSendToExternalHexEditorExecute();
    void actSendToFolderCopyExecute();
    void actSendToSlideShowExecute();
    void actSendToBatchConvertExecute();
    void actSendToBatchResizeExecute();
    void actSendToVTORFExecute();
    void actSendToBatchProcessingExecute();

    void actCatAddExecute();
    void actCatAddMultiExecute();
    void actCatAddSelectedExecute();
    void actCatAddToLastMultiExecute();
    void actCatAddToLastUsedExecute();
    void actCatDeleteFromMultiExecute();

    // The five placement commands; style is the WallpaperStyle code.
    void actWallpaperCenterExecute(int style);
    void actWallpaperAddToMuraFinExecute();
    void actToolsOpenMFavExecute();
    void actWallpaperClearExecute();
    void actWallpaperClearCacheExecute();

    // The category dialogs. Each remembers its checked categories in the main INI file under
    // the section given.
    void ShowAddFileToCategories(const QString& file, const QString& section);
    void ShowAddFilesToCategories(const QStringList& files, const QString& section);
    void ShowAddFilesToLastCategory(const QStringList& files, const QString& section);
    void ShowDeleteFilesFromCategories(const QStringList& files, const QString& section);

private:
    // The window's pickers; a proposed name selects that file (a bare name in dir). Empty
    // when cancelled. The save picker asks before overwriting and adds the default suffix.
    QString chooseOpenFile(const QString& title, const QString& dir, const QString& filter, const QString& name);
    QString chooseSaveFile(const QString& title, const QString& dir, const QString& filter, const QString& suffix,
                           const QString& name);
    void runEditor(const QString& file, const QString& editor);
    void setWallpaper(const QString& target, int style);
    void sendToJobWindow(int kind, int windowTag, bool modal);
    QStringList selectionOrItem() const;
    QStringList checkedCategories(const QString& section) const;
    void storeCheckedCategories(const QString& section, const QStringList& names);
    // Adds the files to each category and shows what each took.
    void addFilesToCategories(const QStringList& names, const QStringList& files);

    TfrmMain& m_w;
};

// Creates the commands on the main window and adds their names to `handled`, so that the
// window does not also pass them to the active page.
void InstallSendToCommands(TfrmMain& w, QSet<QString>& handled);

