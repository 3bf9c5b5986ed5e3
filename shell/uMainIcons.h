#pragma once
// Icons of the main window's commands, by their name in the icon theme.
//
// The theme is looked up when an icon is first needed (painted, measured, asked whether it is
// null), not when the command is made, so the commands nobody shows cost nothing at start.
// The icons the first frame shows come pre-rendered at the sizes they are shown at (the build
// renders them from the theme, resources/icons); they are used while the theme in effect is
// the one they were rendered from and the screen has no scaling, and give the same pixels,
// disabled forms included, as the theme's own icon.
#include <QIcon>
#include <QString>

QIcon MainIcon(const QString& themeName);

// Theme look-ups made so far by MainIcon's icons; lets the start-up's tests see which icons
// needed the theme.
int MainIconThemeLookups();

// One pre-rendered icon: the name, the size asked for, the size the icon reports for it and the
// premultiplied ARGB pixels. The generated table ends with an entry without a name.
struct TPrerenderedIcon {
    const char* Name;
    int Size;
    int ActualWidth, ActualHeight;
    int Width, Height;
    const quint32* Pixels;
};
extern const char* const kPrerenderedTheme;
extern const TPrerenderedIcon kPrerenderedIcons[];
