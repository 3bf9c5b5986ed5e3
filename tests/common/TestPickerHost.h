#pragma once
#include <QList>
#include <QStringList>

#include "foundation/uHost.h"

// A host for pieces below the shell (foundation dialogs, Murl) whose file pickers a test
// answers: each call recorded as "kind: title", answered from a queue
// (nothing queued: cancelled), so no picker ever opens in a test.
class TPickerHost : public TDefaultHost {
public:
    QStringList Calls;
    QList<QStringList> Answers;

    QString ChooseOpenFile(const QString& title, const QString&, const QString&) override
    {
        return next(QStringLiteral("open: ") + title).value(0);
    }
    QStringList ChooseOpenFiles(const QString& title, const QString&, const QString&) override
    {
        return next(QStringLiteral("open many: ") + title);
    }
    QString ChooseSaveFile(const QString& title, const QString&, const QString&, bool, const QString&) override
    {
        return next(QStringLiteral("save: ") + title).value(0);
    }
    QString ChooseFolder(const QString& title, const QString&) override
    {
        return next(QStringLiteral("folder: ") + title).value(0);
    }

private:
    QStringList next(const QString& call)
    {
        Calls << call;
        return Answers.isEmpty() ? QStringList() : Answers.takeFirst();
    }
};
