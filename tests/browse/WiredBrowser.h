#pragma once
// A browser tab for tests that drive its commands: built on the tests' stand-in services,
// with its message boxes answered by the test instead of shown.
#include <QApplication>
#include <QDir>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "TestServices.h"
#include "browse/uFrameImageBrowser.h"
#include "foundation/uHost.h"

namespace WiredBrowser {

// Questions go to `ask`; warnings and notes are collected in `messages`; the folder chooser
// answers whatever `target` holds when it is asked. The tab is shown at 1200 x 800.
inline std::unique_ptr<TframeImageBrowser> open(std::function<int(const QString&)> ask, QStringList& messages,
                                                const QString& target)
{
    QDir().mkpath(Host().DataFolder());
    auto f = std::make_unique<TframeImageBrowser>(SharedTestServices());
    f->Ask = std::move(ask);
    f->Warn = [&messages](const QString&, const QString& m) { messages << m; };
    f->Inform = [&messages](const QString&, const QString& m) { messages << m; };
    f->Commands->Context.ChooseFolder = [&target](const QString&, const QString&) { return target; };
    f->resize(1200, 800);
    f->show();
    QApplication::processEvents();
    return f;
}

}  // namespace WiredBrowser
