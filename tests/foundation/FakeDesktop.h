#pragma once
// Stand-ins for the outside world of the desktop layer: a process runner that records the
// argument vectors it is given, and GSettings held in a map.
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "uProcessRunner.h"
#include "uWallpaper.h"

struct FakeProcessRunner : IProcessRunner {
    QSet<QString> programs;  // names FindProgram finds
    // Answers a run; by default every run succeeds with no output.
    std::function<TProcessResult(const QString&, const QStringList&)> respond;
    std::vector<std::pair<QString, QStringList>> runs;
    std::vector<std::pair<QString, QStringList>> detached;

    QString FindProgram(const QString& name) override
    {
        return programs.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
    }
    TProcessResult Run(const QString& program, const QStringList& arguments, int) override
    {
        runs.emplace_back(program, arguments);
        if (respond)
            return respond(program, arguments);
        TProcessResult r;
        r.started = r.finished = true;
        r.exitCode = 0;
        return r;
    }
    bool StartDetached(const QString& program, const QStringList& arguments) override
    {
        detached.emplace_back(program, arguments);
        return programs.contains(program);
    }
};

struct FakeDesktopSettings : IDesktopSettings {
    // schema -> keys it has (with their values)
    QMap<QString, QMap<QString, QString>> schemas;
    std::vector<QStringList> writes;  // {schema, key, value} in order

    bool HasSchema(const QString& schema) override { return schemas.contains(schema); }
    bool HasKey(const QString& schema, const QString& key) override
    {
        return schemas.contains(schema) && schemas[schema].contains(key);
    }
    QString GetString(const QString& schema, const QString& key) override { return schemas.value(schema).value(key); }
    bool SetString(const QString& schema, const QString& key, const QString& value) override
    {
        if (!HasKey(schema, key))
            return false;
        schemas[schema][key] = value;
        writes.push_back({schema, key, value});
        return true;
    }
    void Sync() override {}
};
