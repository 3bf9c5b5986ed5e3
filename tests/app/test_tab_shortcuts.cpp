// Every tab kind inside the real main window, with the document kinds and commands registered
// as the program registers them: no key a tab binds is also one of the window's keys. Such a
// key is ambiguous to Qt, which then runs neither command.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QSet>

#include "TestServices.h"
#include "TestUtil.h"
#include "uRegisterKinds.h"
#include "foundation/uHost.h"
#include "shell/uFramePage.h"
#include "shell/uMain.h"
#include "shell/uPageKinds.h"

namespace {

void registerAsTheProgramDoes() { RegisterVistrelKinds(); }

// The keys of the window's commands that are live wherever the focus is in the window.
QList<QKeySequence> windowKeys(TfrmMain& main)
{
    QList<QKeySequence> keys;
    for (QAction* a : main.MainWindowActions())
        if (a->shortcutContext() != Qt::WidgetWithChildrenShortcut && a->shortcutContext() != Qt::WidgetShortcut)
            for (const QKeySequence& k : a->shortcuts())
                if (!k.isEmpty())
                    keys << k;
    return keys;
}

// The actions a tab holds or has added to itself or to any of its widgets.
QSet<QAction*> tabActions(QWidget* page)
{
    QSet<QAction*> out;
    for (QAction* a : page->findChildren<QAction*>())
        out.insert(a);
    for (QAction* a : page->actions())
        out.insert(a);
    for (QWidget* w : page->findChildren<QWidget*>())
        for (QAction* a : w->actions())
            out.insert(a);
    return out;
}

}  // namespace

TEST(TabShortcuts, NoTabBindsAKeyOfTheMainWindow)
{
    registerAsTheProgramDoes();
    QDir().mkpath(Host().DataFolder());
    TTestServices prompts;  // the window's questions (answered No), messages and pickers
    prompts.Options.PelarOptions.ShowWelcomePage = false;
    TfrmMain main(nullptr, &prompts);
    main.show();
    QCoreApplication::processEvents();
    const QList<QKeySequence> taken = windowKeys(main);
    const QList<QAction*> windowList = main.MainWindowActions();
    const QSet<QAction*> windowActions(windowList.begin(), windowList.end());
    ASSERT_FALSE(taken.isEmpty());

    const struct {
        int Kind;
        const char* Name;
    } kinds[] = {
        {PageKind::ImageViewer, "image viewer"},       {PageKind::IVList, "image list"},
        {PageKind::ImageBrowser, "image browser"},     {PageKind::SlideShowEditor, "slide-show editor"},
        {PageKind::ComicArchive, "comic viewer"},      {PageKind::ReadingList, "reading list"},
        {PageKind::ComicLibrary, "comic library"},     {PageKind::Collection, "collection"},
        {PageKind::ListTabular, "tabular list"},       {PageKind::Settings, "settings"},
        {PageKind::CollectionRepo, "collection repository"}, {PageKind::HTMLGallery, "HTML gallery"},
        {PageKind::FooterGen, "stamper"},              {PageKind::ComicBookMaker, "comic book maker"},
        {PageKind::HexEditor, "hex editor"},           {PageKind::WallpaperList, "wallpaper list"},
        {PageKind::Help, "help"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.Name);
        TframePage* page = CreatePage(k.Kind, main);
        ASSERT_NE(page, nullptr);
        main.AddPage(page, QString(), QString::fromLatin1(k.Name));
        QCoreApplication::processEvents();
        QStringList clashes;
        for (QAction* a : tabActions(page) - windowActions)  // a window command shown in a tab is itself
            for (const QKeySequence& key : a->shortcuts())
                if (!key.isEmpty() && taken.contains(key))
                    clashes << a->objectName() + QLatin1Char(' ') + key.toString();
        EXPECT_TRUE(clashes.isEmpty()) << qPrintable(clashes.join(QStringLiteral(", ")));
    }
}
