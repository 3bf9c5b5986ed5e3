/*
 * Runs outside programs through QProcess and hands out the runner that callers use. Run blocks its
 * caller until the program ends or the time is up, and the installed runner is a plain global
 * without a lock.
 */
#include "uProcessRunner.h"

#include <QProcess>
#include <QStandardPaths>

QString TQProcessRunner::FindProgram(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

TProcessResult TQProcessRunner::Run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    TProcessResult r;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    // A program that does not start leaves the result at its defaults, so exitCode stays -1.
    if (!p.waitForStarted(timeoutMs))
        return r;
    r.started = true;
    // The limit counts anew after the start: with 10000 ms a call can take about 20 seconds, plus
    // up to one more after the kill.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        r.standardError = p.readAllStandardError();
        return r;
    }
    r.finished = p.exitStatus() == QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.standardOutput = p.readAllStandardOutput();
    r.standardError = p.readAllStandardError();
    return r;
}

bool TQProcessRunner::StartDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

namespace {
IProcessRunner* g_runner = nullptr;
}

IProcessRunner& ProcessRunner()
{
    static TQProcessRunner real;
    return g_runner ? *g_runner : real;
}

void SetProcessRunner(IProcessRunner* runner)
{
    g_runner = runner;
}
