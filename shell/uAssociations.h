#pragma once
// The file types the settings page can make Vistrel the handler of, and the desktop
// launcher. Both go through the desktop-integration layer (a .desktop file, a shared-mime-info
// package for types the system does not know, xdg-mime for the user's default).
#include <QList>
#include <QString>
#include <QStringList>

#include "foundation/uShellIntegration.h"

struct TAssociationItem {
    QString Caption;
    QStringList Extensions;
    QString Description;
    QString ProgramId;
    QString IconFile;  // in the program's folder
};

// The eleven items of the association list, in list order.
const QList<TAssociationItem>& AssociationItems();

// True when the user's default handler of the item's first extension is our launcher.
bool AssociationRegistered(int item);
// Registers every extension of the item to the program; the first failure is returned.
TShellResult RegisterAssociation(int item, const QString& programPath);

// Writes "Vistrel - Image Browser" as a launcher on the user's desktop; an older one of that
// name goes to the trash first.
TShellResult CreateDesktopIcon(const QString& programPath);
