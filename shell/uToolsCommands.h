#pragma once
// The Tools menu of the main window and the generator entries that only prepare and hand
// over: pictures of the screen, the tag editor, clearing the history and the directory
// repository, the collection repository, and the icon, glyph and HTML gallery generators.
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;
class TBigIniFile;
class TfrmMain;
class IVistrelServices;

// What the screen-capture dialog decided.
struct TScreenCaptureRequest {
    bool Hide = true;
    bool Wait = true;
    int WaitSeconds = 5;
    int CaptureWhat = 0;  // 0 whole screen, 1 primary monitor, 2 the rectangle below
    int Top = 0, Left = 0, Bottom = 0, Right = 0;
    bool CopyToClipboard = false;
};

class TToolsCommands : public QObject {
    Q_OBJECT
public:
    explicit TToolsCommands(TfrmMain& w);

    // The action names these commands serve.
    static QStringList CommandNames();

    void actToolsScreenSnapshotExecute();
    void actToolsScreenCaptureExecute();
    void actToolsTagEditorExecute();
    void actGeneratorIconGeneratorExecute();
    void actGeneratorGlyphMakerExecute();
    void actGeneratorHTMLGalleryExecute();
    void actGenerateContactSheetExecute();
    void actGeneratorStripExecute();
    void actToolsClearHistoryExecute();
    void actToolsClearLastFileExecute();
    void actToolsTidyLastFileExecute();
    void actToolsViewRepoExecute();

    // The picture of the primary monitor (a null area) or of an area of it; tests replace it.
    std::function<QImage(const QRect& area)> GrabScreen;
    // Calls then after that many milliseconds, from the event loop (the window keeps running
    // meanwhile); tests replace it.
    std::function<void(int ms, std::function<void()> then)> Pause;
    // Shows a modal window and returns its result; tests replace it.
    std::function<int(QDialog& dialog)> ExecDialog;
    // The program's sound played after a capture.
    QString ShutterSound() const;

    // Set at start-up by the library that builds the dialog: fills the dialog from the main
    // settings file, shows it and, on OK, writes its values back into the store (not yet to
    // disk) and returns true with the request filled.
    static inline std::function<bool(QWidget* parent, TBigIniFile& ini, TScreenCaptureRequest& request)>
        ScreenCaptureDialog;
    // Set at start-up by the generators library (the contact sheet and strip commands say so
    // while theirs is unset).
    static inline std::function<void(IVistrelServices& services)> ContactSheetGenerator;
    static inline std::function<void(IVistrelServices& services)> StripGenerator;
    static inline std::function<void(IVistrelServices& services)> IconGenerator;
    static inline std::function<void(IVistrelServices& services, const QString& file)> GlyphMaker;
    static inline std::function<void(IVistrelServices& services, const QString& title, const QString& author,
                                     const QStringList& files)>
        NewHTMLGallery;
    // Set at start-up by the generators library: connects the generator commands it serves
    // to the window's actions. Runs once per main window, when its tools commands are made.
    static inline std::function<void(IVistrelServices& services)> InstallGenerators;

private:
    // Shows a captured picture in a new untitled viewer tab marked as changed.
    void showSnapshot(const QImage& shot);
    TfrmMain& m_w;
};
