#pragma once
#include <QList>
#include <QStringList>

#include "foundation/uHost.h"

// A host for pieces below the shell (foundation dialogs, Murl) whose file pickers a test
// answers: each call recorded as "kind: title" with its filter and start, answered from a
// queue (nothing queued: cancelled), so no picker ever opens in a test.
class TPickerHost : public TDefaultHost {
public:
    QStringList Calls, Filters, Starts;
    QList<QStringList> Answers;

    QString ChooseOpenFile(const QString& title, const QString& filter, const QString& start) override
    {
        return next(QStringLiteral("open: ") + title, filter, start).value(0);
    }
    QStringList ChooseOpenFiles(const QString& title, const QString& filter, const QString& start) override
    {
        return next(QStringLiteral("open many: ") + title, filter, start);
    }
    QString ChooseSaveFile(const QString& title, const QString& filter, const QString& proposed, bool,
                           const QString&) override
    {
        return next(QStringLiteral("save: ") + title, filter, proposed).value(0);
    }
    QString ChooseFolder(const QString& title, const QString& start) override
    {
        return next(QStringLiteral("folder: ") + title, QString(), start).value(0);
    }

private:
    QStringList next(const QString& call, const QString& filter, const QString& start)
    {
        Calls << call;
        Filters << filter;
        Starts << start;
        return Answers.isEmpty() ? QStringList() : Answers.takeFirst();
    }
};
