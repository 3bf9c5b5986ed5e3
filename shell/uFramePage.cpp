/*
 * Keeps the path, caption and icon of a document tab and turns a command name into a call of a
 * function that the derived frame registered with SetHandler. Supports and Execute both look the
 * name up in the routing table for the page's kind, then in the page's own handler table. The rest
 * is registries, filled at start-up and read later: page creators by kind, job dialogs by tag and
 * window hooks by name. A kind or tag nobody registered gives nullptr.
 */
#include "uFramePage.h"

#include "uCommandRouting.h"
#include "foundation/uNativePath.h"

#include <QHash>
#include <memory>
#include <QMap>
#include <QLabel>
#include <QVBoxLayout>

TframePage::TframePage(int kind, QWidget* parent) : QWidget(parent), m_kind(kind) {}

void TframePage::SetPagePath(const QString& path)
{
    // An unchanged path emits nothing, so setting it again costs listeners no update.
    if (path == m_pagePath)
        return;
    m_pagePath = path;
    emit pagePathChanged();
}

void TframePage::SetCaption(const QString& captionText)
{
    // A tab caption is one line: a name's line breaks and undecodable bytes show escaped.
    const QString caption = DisplayFileName(captionText);
    // Compared after escaping, since two raw names can come out as the same caption.
    if (caption == m_caption)
        return;
    m_caption = caption;
    emit captionChanged();
}

void TframePage::SetTabIcon(const QIcon& icon)
{
    m_icon = icon;
    emit captionChanged();
}

bool TframePage::OpenDocument(const QString& path)
{
    SetPagePath(path);
    return true;
}

bool TframePage::OpenBitmap(const QImage&) { return false; }
void TframePage::RestoreView(int, int) {}
bool TframePage::Supports(const QString& command) const
{
    const QString handler = RoutedHandler(m_kind, command);
    return !handler.isEmpty() && m_handlers.contains(handler);
}

bool TframePage::Execute(const QString& command)
{
    const auto it = m_handlers.constFind(RoutedHandler(m_kind, command));
    if (it == m_handlers.constEnd())
        return false;
    (*it)();
    return true;
}

SaveOutcome SaveForClose(TframePage* page, std::function<void()> closeLater)
{
    const SaveOutcome outcome = page->StartSaveForClose();
    if (outcome != SaveOutcome::Started)
        return outcome;
    // The lambda must end its own connection, whose handle exists only after connect returns; the
    // shared pointer lets it reach that handle. Without the disconnect, a failed save would leave
    // the old closeLater waiting for the next one.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(page, &TframePage::saveForCloseEnded, page,
                                   [connection, closeLater = std::move(closeLater)](bool saved) {
                                       QObject::disconnect(*connection);
                                       if (saved)
                                           closeLater();
                                   });
    return outcome;
}

void TframePage::SetHandler(const QString& handler, std::function<void()> run) { m_handlers.insert(handler, std::move(run)); }

namespace {
QHash<int, PageCreator>& pageCreators()
{
    // Created on first use, so registrations made during static initialization find it ready.
    static QHash<int, PageCreator> h;
    return h;
}
QHash<int, JobDialogCreator>& jobCreators()
{
    static QHash<int, JobDialogCreator> h;
    return h;
}
}

void RegisterPageKind(int kind, PageCreator creator) { pageCreators().insert(kind, std::move(creator)); }
bool IsPageKindRegistered(int kind) { return pageCreators().contains(kind); }

TframePage* CreatePage(int kind, IVistrelServices& services)
{
    const auto it = pageCreators().constFind(kind);
    return it == pageCreators().constEnd() ? nullptr : (*it)(services);
}

namespace {
QMap<QString, WindowHook>& windowHooks()
{
    // A QMap, so hooks run in the order of their names, not of registration.
    static QMap<QString, WindowHook> h;
    return h;
}
}

void RegisterWindowHook(const QString& name, WindowHook hook) { windowHooks().insert(name, std::move(hook)); }

void RunWindowHooks(IVistrelServices& services)
{
    for (const WindowHook& hook : windowHooks())
        hook(services);
}

void RegisterJobDialog(int tag, JobDialogCreator creator) { jobCreators().insert(tag, std::move(creator)); }

QWidget* CreateJobDialog(int tag, IVistrelServices& services, QWidget* parent, const QString& jobFile)
{
    const auto it = jobCreators().constFind(tag);
    if (it == jobCreators().constEnd())
        return nullptr;
    QWidget* w = (*it)(services, parent, jobFile);
    // A creator may return nullptr; the properties are set only on a real window.
    if (w) {
        w->setProperty("batchTag", tag);
        w->setProperty("jobFile", jobFile);
    }
    return w;
}

TframeUnavailable::TframeUnavailable(int kind, const QString& message, QWidget* parent) : TframePage(kind, parent)
{
    auto* lay = new QVBoxLayout(this);
    auto* lbl = new QLabel(message, this);
    lbl->setAlignment(Qt::AlignCenter);
    lbl->setWordWrap(true);
    lay->addWidget(lbl);
}
