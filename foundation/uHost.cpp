#include "uHost.h"

#include <QStandardPaths>
#include <cstdio>

namespace {
IHost* g_host = nullptr;

TDefaultHost& defaultHost()
{
    static TDefaultHost host;
    return host;
}
}

QString TDefaultHost::ApplicationTitle() const
{
    return QStringLiteral("Vistrel");
}

QString TDefaultHost::DataFolder() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tamrindo/");
}

QString TDefaultHost::MainIniFile() const
{
    return DataFolder() + QStringLiteral("Tamrindo.cfg");
}

QString TDefaultHost::WallpaperDir() const
{
    return DataFolder() + QStringLiteral("Wallpapers/");
}

void TDefaultHost::OpenPath(const QString& path)
{
    // Without a main window there is nowhere to open a document.
    std::fprintf(stderr, "No main window to open %s\n", qPrintable(path));
}

void TDefaultHost::ShowStatus(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

void SetHost(IHost* host)
{
    g_host = host;
}

IHost& Host()
{
    return g_host ? *g_host : defaultHost();
}
