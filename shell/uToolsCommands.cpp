/*
 * Runs the Tools and Generator commands of the main window: pictures of the screen, the tag
 * editor, the generators, and the upkeep of the history and the directory repository. The
 * constructor ties each named action to a method and lets it run only while the window is not
 * busy. Screen grabs, waits and the tag editor's dialog go through replaceable function members,
 * and generators are hooks that may be unset, so methods test a hook before calling it. The two
 * screen commands return before a delayed picture is taken; they hold the busy flag from before
 * the wait until their callback clears it, which keeps other commands out meanwhile.
 */
#include "uToolsCommands.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uDataStores.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uFileUtils.h"
#include "foundation/uTextUtils.h"
#include "uMain.h"
#include "uPageKinds.h"

namespace {
const QString kTitle = QStringLiteral("Vistrel");

// The time the window system takes to take a hidden window off the screen.
constexpr int kHideDelayMs = 25;

QImage grabPrimaryScreen(const QRect& area)
{
    // Gives a null image when there is no screen, and callers take a null image as failure. A null
    // area, as the snapshot passes, asks for the grab without cropping.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // A rectangle with no inside gives no picture (a zero size would mean "to the edge").
    if (!area.isNull() && (area.width() < 1 || area.height() < 1))
        return {};
    const QPixmap shot = area.isNull() ? screen->grabWindow(0)
                                       : screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    // Whatever depth the screen has, callers get one pixel format.
    return shot.toImage().convertToFormat(QImage::Format_ARGB32);
}

// The name of a path without folder and extension; a folder path gives the folder's name.
QString bareName(const QString& path)
{
    // Trailing slashes go first, because QFileInfo sees an empty file name in "/pics/trip/";
    // without them the result is "trip". The size test keeps a lone "/" from being cut down to
    // nothing.
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return QFileInfo(p).completeBaseName();
}
}

// The window is the parent, so this object goes with it. The window's actions must exist before
// this runs: a name without an action is passed over silently and that command stays unconnected.
TToolsCommands::TToolsCommands(TfrmMain& w) : QObject(&w), m_w(w)
{
    setObjectName(QStringLiteral("ToolsCommands"));
    GrabScreen = grabPrimaryScreen;
    // With this object as the timer's context, a callback still waiting when the object is
    // destroyed is dropped instead of running on a dead window.
    Pause = [this](int ms, std::function<void()> then) { QTimer::singleShot(ms, this, std::move(then)); };
    ExecDialog = [](QDialog& d) { return d.exec(); };
    // A new command needs its entry here and its name in CommandNames(), which repeats the same
    // names in the same order.
    const std::pair<const char*, void (TToolsCommands::*)()> commands[] = {
        {"actToolsScreenSnapshot", &TToolsCommands::actToolsScreenSnapshotExecute},
        {"actToolsScreenCapture", &TToolsCommands::actToolsScreenCaptureExecute},
        {"actToolsTagEditor", &TToolsCommands::actToolsTagEditorExecute},
        {"actGeneratorIconGenerator", &TToolsCommands::actGeneratorIconGeneratorExecute},
        {"actGeneratorGlyphMaker", &TToolsCommands::actGeneratorGlyphMakerExecute},
        {"actGeneratorHTMLGallery", &TToolsCommands::actGeneratorHTMLGalleryExecute},
        {"actGenerateContactSheet", &TToolsCommands::actGenerateContactSheetExecute},
        {"actGeneratorStrip", &TToolsCommands::actGeneratorStripExecute},
        {"actToolsClearHistory", &TToolsCommands::actToolsClearHistoryExecute},
        {"actToolsClearLastFile", &TToolsCommands::actToolsClearLastFileExecute},
        {"actToolsTidyLastFile", &TToolsCommands::actToolsTidyLastFileExecute},
        {"actToolsViewRepo", &TToolsCommands::actToolsViewRepoExecute},
    };
    for (const auto& [name, fn] : commands)
        if (QAction* a = m_w.Action(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, [this, fn = fn] {
                // Busy is tested when the action fires, not when it is connected. The methods do
                // not test it themselves, so a direct call gets past this guard.
                if (!m_w.Busy())
                    (this->*fn)();
            });
    if (InstallGenerators)
        InstallGenerators(m_w);
}

QStringList TToolsCommands::CommandNames()
{
    return {QStringLiteral("actToolsScreenSnapshot"), QStringLiteral("actToolsScreenCapture"),
            QStringLiteral("actToolsTagEditor"), QStringLiteral("actGeneratorIconGenerator"),
            QStringLiteral("actGeneratorGlyphMaker"), QStringLiteral("actGeneratorHTMLGallery"),
            QStringLiteral("actGenerateContactSheet"), QStringLiteral("actGeneratorStrip"),
            QStringLiteral("actToolsClearHistory"), QStringLiteral("actToolsClearLastFile"),
            QStringLiteral("actToolsTidyLastFile"), QStringLiteral("actToolsViewRepo")};
}

void TToolsCommands::actGenerateContactSheetExecute()
{
    // A missing generator is reported in the status bar, so that the command does not seem dead.
    // The strip command below works the same way.
    if (ContactSheetGenerator)
        ContactSheetGenerator(m_w);
    else
        m_w.ShowStatus(QStringLiteral("The contact sheet generator is not available yet"));
}

void TToolsCommands::actGeneratorStripExecute()
{
    if (StripGenerator)
        StripGenerator(m_w);
    else
        m_w.ShowStatus(QStringLiteral("The image strip generator is not available yet"));
}

QString TToolsCommands::ShutterSound() const
{
    return AddTrailingBackslash(QCoreApplication::applicationDirPath()) + QStringLiteral("shutter.wav");
}

// ---------------------------------------------------------------------------------------------
// Pictures of the screen

void TToolsCommands::showSnapshot(const QImage& shot)
{
    // The page joins the tabs only after it has accepted the picture, so a refusal leaves no empty
    // tab behind.
    TframePage* page = CreatePage(PageKind::ImageViewer, m_w);
    if (page && page->OpenBitmap(shot)) {
        m_w.AddPage(page, QStringLiteral("Untitled"), QStringLiteral("Untitled -*"));
    } else {
        // The page was never handed to the window, so it is freed here. This branch also runs when
        // no page was created, and deleting null does nothing.
        delete page;
        m_w.ShowStatus(QStringLiteral("Captured pictures cannot be shown yet"));
    }
}

void TToolsCommands::actToolsScreenSnapshotExecute()
{
    // Remembered before the hide, so that a window that was already hidden is not brought up by
    // the snapshot.
    const bool wasVisible = m_w.isVisible();
    // The window leaves the picture; the tray icon is the way back while it is gone.
    m_w.ShowTrayIcon();
    m_w.hide();
    // The picture is taken once the window is off the screen; the commands wait till then.
    m_w.SetBusy(true);
    // The rest runs later from the event loop, after this method has returned. The callback
    // therefore takes copies of what it needs and has to undo both the hide and the busy flag
    // itself.
    Pause(kHideDelayMs, [this, wasVisible] {
        const QImage shot = GrabScreen(QRect());
        if (shot.isNull()) {
            m_w.ShowStatus(QStringLiteral("The screen could not be captured"));
        } else {
            PlaySoundFile(ShutterSound());
            m_w.ShowStatus(QStringLiteral("Screen Shot Taken - (") + IntToStrThousands(shot.width()) + QLatin1Char('/')
                           + IntToStrThousands(shot.height()) + QStringLiteral(") - Copying to clipboard."));
            // The clipboard is filled before the page is tried, so the picture is not lost when no
            // page can show it.
            QGuiApplication::clipboard()->setImage(shot);
            showSnapshot(shot);
        }
        // Outside the branches above, so that the window also comes back after a failed grab.
        if (wasVisible) {
            m_w.showMaximized();
            m_w.activateWindow();  // the keyboard comes back with the window
        }
        // Cleared last, once the new page is in place; a path that left without this would keep
        // the commands blocked.
        m_w.SetBusy(false);
    });
}

void TToolsCommands::actToolsScreenCaptureExecute()
{
    if (!ScreenCaptureDialog) {
        m_w.ShowStatus(QStringLiteral("The screen capture is not available yet"));
        return;
    }
    TScreenCaptureRequest r;
    {
        // The inner block ends the life of the settings file before the wait and the capture
        // begin. A cancelled dialog returns before Save() and before anything is hidden or marked
        // busy.
        TSettingsFile iniStore(m_w.Options.ConfigFile);
        TBigIniFile& ini = iniStore.Ini();
        if (!ScreenCaptureDialog(&m_w, ini, r))
            return;
        // A failed save is only reported; the capture still goes ahead with the request.
        if (!iniStore.Save())
            m_w.ShowStatus(QStringLiteral("Could not save settings: ") + ini.LastError());
    }
    if (r.Hide)
        m_w.hide();
    // The request is copied into the callback, because r is gone by the time a delayed capture
    // runs.
    auto capture = [this, r] {
        QImage shot;
        // Mode 0 takes the primary screen by its size from the origin, mode 1 the uncropped grab,
        // mode 2 the chosen region. A mode not listed leaves shot null and ends in "Nothing was
        // captured".
        switch (r.CaptureWhat) {
        case 0:
            if (QScreen* screen = QGuiApplication::primaryScreen())
                shot = GrabScreen(QRect(QPoint(0, 0), screen->size()));
            break;
        case 1:
            shot = GrabScreen(QRect());
            break;
        case 2:
            // Right and Bottom lie just outside the region: Left 100 and Right 300 give a width of
            // 200.
            shot = GrabScreen(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
            break;
        default:
            break;
        }
        if (r.Hide) {
            m_w.show();
            m_w.activateWindow();
        }
        // The window and the busy flag are restored before the null test, so the early return
        // below leaves neither behind.
        m_w.SetBusy(false);
        if (shot.isNull()) {
            m_w.ShowStatus(QStringLiteral("Nothing was captured"));
            return;
        }
        if (r.CopyToClipboard)
            QGuiApplication::clipboard()->setImage(shot);
        PlaySoundFile(ShutterSound());
        m_w.OpenBitmapInNewTab(shot);
    };
    // The wait runs on a timer: the window keeps painting meanwhile and its commands wait.
    const int waitMs = r.Wait && r.WaitSeconds > 0 ? r.WaitSeconds * 1000 : (r.Hide ? kHideDelayMs : 0);
    // A chosen wait replaces the hide delay: 3 seconds give 3000 ms, hiding alone gives 25, and
    // neither gives 0, which captures within this call. The flag is set before all of these, as
    // the callback is what clears it.
    m_w.SetBusy(true);
    if (waitMs > 0)
        Pause(waitMs, capture);
    else
        capture();
}

// ---------------------------------------------------------------------------------------------
// Generators and editors handed over

void TToolsCommands::actToolsTagEditorExecute()
{
    // The dialog lives on the stack and owns the widgets created below, so they go when the method
    // returns.
    QDialog dlg(&m_w);
    dlg.setObjectName(QStringLiteral("frmDLGTagEditor"));
    dlg.setWindowTitle(QStringLiteral("Tag Editor"));
    auto* lay = new QVBoxLayout(&dlg);
    auto* bar = new QToolBar(&dlg);
    for (const char* caption : {"Add", "Edit", "Delete", "Clear"})
        bar->addAction(QString::fromLatin1(caption));  // not functional yet
    lay->addWidget(bar);
    lay->addWidget(new QLabel(QStringLiteral("Shift Click to Select Multiple Tags"), &dlg));
    auto* tvTags = new QTreeWidget(&dlg);
    tvTags->setObjectName(QStringLiteral("tvTags"));
    tvTags->setHeaderHidden(true);
    tvTags->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Extended selection is what makes the Shift click promised by the label work.
    tvTags->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lay->addWidget(tvTags, 1);
    lay->addWidget(MakeOkCancelPanel(&dlg));
    m_w.WarnTitled(kTitle, QStringLiteral("Work in Progress, not fully functional!"));
    // The result is not looked at: OK and Cancel end the same way, and nothing is stored.
    ExecDialog(dlg);
}

void TToolsCommands::actGeneratorIconGeneratorExecute()
{
    m_w.WarnTitled(kTitle, QStringLiteral("Work In Progress - Non Functional!"));
    if (IconGenerator)
        IconGenerator(m_w);
}

void TToolsCommands::actGeneratorGlyphMakerExecute()
{
    // Without a hook the command does nothing and shows no message.
    if (GlyphMaker)
        GlyphMaker(m_w, m_w.ActivePageItem());
}

void TToolsCommands::actGeneratorHTMLGalleryExecute()
{
    const QStringList files = m_w.ActivePageSelection();
    const QString path = m_w.ActivePagePath();
    // The gallery is named after the active page's path only when files are selected and the path
    // is not blank: "/pics/trip" gives "trip", otherwise it is "Untitled". The file list is passed
    // on even when empty.
    const QString title = !files.isEmpty() && !path.trimmed().isEmpty() ? bareName(path) : QStringLiteral("Untitled");
    if (NewHTMLGallery)
        NewHTMLGallery(m_w, title, GetLoginUserName(), files);
    else
        m_w.ShowStatus(QStringLiteral("HTML galleries cannot be created yet"));
}

// ---------------------------------------------------------------------------------------------
// History and repositories

void TToolsCommands::actToolsClearHistoryExecute()
{
    if (m_w.Ask(QStringLiteral("This will clear the history, there is no undo for this action. Are you sure?")).IsYes()) {
        TSettingsFile iniStore(m_w.Options.ConfigFile);
        TBigIniFile& ini = iniStore.Ini();
        // Writing an empty list is how the history is cleared; it reaches the disk with Save()
        // below.
        ini.WriteNumberedList(QStringLiteral("History"), {});
        if (!iniStore.Save())
            m_w.ShowStatus(QStringLiteral("Could not save settings: ") + ini.LastError());
    }
    // Runs after a refusal too, which does no harm as the menus are just built again.
    m_w.RebuildMenus();
}

void TToolsCommands::actToolsClearLastFileExecute()
{
    if (m_w.Ask(QStringLiteral("Are you sure? There is no undo for this action?")).IsNo())
        return;
    const QString file = m_w.Options.DirRepositoryFile;
    // A file that is already gone counts as success, so only a failed delete is reported.
    if (QFileInfo::exists(file) && !QFile::remove(file))
        m_w.ShowStatus(QStringLiteral("Could not delete [") + file + QStringLiteral("]"));
}

void TToolsCommands::actToolsTidyLastFileExecute()
{
    if (m_w.Ask(QStringLiteral("Okay to tidy?")).IsNo())
        return;
    if (!TidyDirectoryRepository())
        m_w.ShowStatus(QStringLiteral("Could not tidy the directory repository"));
}

void TToolsCommands::actToolsViewRepoExecute()
{
    const QString repo = m_w.Options.RepoFile;
    // A folder at that place, or an empty setting, fails this test as well and ends in the
    // warning.
    if (QFileInfo(repo).isFile())
        m_w.OpenPath(repo);
    else
        m_w.WarnTitled(kTitle, QLatin1Char('[') + repo + QStringLiteral("] - Doesn't currently exist or is empty!"));
}
