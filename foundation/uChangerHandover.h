#pragma once
// Naming a collection for the wallpaper changer. The changer takes its content settings from
// its own section "Murafin" of the shared main INI file; the hand-over writes the collection
// there, and also into the "Config" section of the hand-over file when that file exists.
#include <QString>
#include <QStringList>

struct ChangerHandover {
    QString Collection;
    bool RandomSection = false;
    int CurrentSection = -1;  // position in the collection's section list; -1 for none
};

struct TChangerHandoverResult {
    bool Ok = true;
    QString Message;
};

// The changer counts as present when the hand-over file exists or the main INI file holds
// the changer's section (it writes that section whenever it saves its settings).
bool ChangerPresent(const QString& handoverFile, const QString& mainIniFile);
// Writes Type (1, collection), Collection, RandomSection and CurrentSection, and in the
// changer's section also LastSection (the section the changer shows) = CurrentSection; every
// other key and section of both files stays as it is. The hand-over file is never created here.
TChangerHandoverResult WriteChangerHandover(const QString& handoverFile, const QString& mainIniFile,
                                            const ChangerHandover& handover);

// What the collection command hands to SetMurafinCollection.
struct TSetMXCollectionRequest {
    QString CollectionFile;
    QStringList SectionNames;  // in the order of the collection's section list
    QStringList SectionKeys;   // the same order
    QString HandoverFile;      // the file "Vistrel.cfg" in the shared data folder
    QString MainIniFile;
};
