// The browser frame as the browsing benchmarks drive it: on screen, thumbnails cold, no folder
// loaded yet; and the wait for its thumbnail grid.
#pragma once

#include <QCoreApplication>
#include <memory>

#include "TestServices.h"
#include "browse/uFrameImageBrowser.h"
#include "browse/uFrameThumbNail.h"
#include "shell/uOptions.h"

namespace BenchBrowser {

// Runs the event loop until the grid has built its page.
inline void WaitGrid(ThumbnailGrid* g)
{
    while (g->IsBuilding())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// A browser frame shown at 1280 x 900 in the given view (1 thumbnails, 2 list), with the
// thumbnail cache cleared and no directory file; the caller times its LoadDirectory.
inline std::unique_ptr<TframeImageBrowser> ShownBrowser(TTestServices& services, int view)
{
    TThumbnailLoader::Shared().ClearCache();
    auto f = std::make_unique<TframeImageBrowser>(services);
    f->Options().IB_DefaultView = view;
    f->Options().IB_EnableDirectoryFiles = false;
    f->resize(1280, 900);
    f->show();
    QCoreApplication::processEvents();
    return f;
}

}  // namespace BenchBrowser
