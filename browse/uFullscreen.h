#pragma once
// Full-screen hand-over: shows the files one at a time on a borderless full-screen window,
// starting at index, and plays them as a slide show. Returns when the window closes.
#include <QStringList>

void ShowFullScreen(const QStringList& files, int index);
