#pragma once
// The main window's new-document and open commands and the related Edit and Search entries.
// Each asks for a file or folder and hands it to the dispatcher, or creates a new document
// file and opens a tab for it.
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TfrmMain;
class TframePage;
class IVistrelServices;

// One file or folder question. The filter is in the stored form "Name|*.a;*.b".
struct TFileRequest {
    enum Mode { Open, Save, Folder };
    Mode Kind = Open;
    QString Title;
    QString StartFolder;  // with a trailing "/", or empty
    QString Filter;
    QString DefaultExt;   // ".ext" for save questions
};

// What the new-image dialog asks.
struct TNewImageRequest {
    QString FileName;
    int Width = 640;
    int Height = 480;
    bool Transparent = false;
    QColor Background = Qt::white;
};

class TOpenCommands : public QObject {
    Q_OBJECT
public:
    explicit TOpenCommands(TfrmMain& w);

    // The action names these commands serve.
    static QStringList CommandNames();

    void actFileNewExecute();
    void actLibraryNewExecute();
    void actFileNewIVListExecute();
    void actFileNewComicLibraryExecute();
    void actFileNewCollectionExecute();
    void actFileNewComicBookExecute();
    void actFileNewMFileExecute();
    void actFileOpenExecute();
    void actFileOpenDirectoryExecute();
    void actFileOpenIntoHexEditorExecute();
    void actEditOpenFromClipboardExecute();
    void actEditPasteAsNewImageExecute();
    void actSearchFindInDirectoriesExecute();
    void actSearchInListExecute();

    // Creates the picture the new-image dialog describes under its file name and opens it.
    // Returns the name written; empty when nothing was written.
    QString CreateNewImage(const TNewImageRequest& request);

    // The new-image question; tests replace it. nullopt means cancelled. File and folder
    // questions go to the window's services.
    std::function<std::optional<TNewImageRequest>(const QString& filter)> AskNewImage;

    // Set at start-up by the libraries that build these documents and dialogs. While one is
    // unset its command reports on the status line that it is not available yet.
    static inline std::function<void()> NewComicLibrary;
    static inline std::function<void()> NewCollection;
    static inline std::function<void()> NewComicBook;
    // Shows the folder search with the start folder (empty: its own default) and opens
    // the files found as a new untitled image list.
    static inline std::function<void(IVistrelServices& services, const QString& startFolder)> FindInDirectories;

private:
    // The window's picker for the request; empty when cancelled.
    QString chooseFile(const TFileRequest& r);
    std::optional<TNewImageRequest> defaultAskNewImage(const QString& filter);
    // A tab of the kind for the path; a stand-in page when no library builds that kind.
    TframePage* openTab(int kind, const QString& path);
    TfrmMain& m_w;
};

