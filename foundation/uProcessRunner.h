#pragma once
// Running outside programs. Every desktop tool the system starts goes through this interface
// with a program name and an argument list, never through a shell, so no text of a path or a
// setting can change what runs. Tests install a fake that records the argument vectors.
#include <QByteArray>
#include <QString>
#include <QStringList>

struct TProcessResult {
    bool started = false;   // the program was found and ran
    bool finished = false;  // it ended within the time allowed (else it was killed)
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    bool ok() const { return started && finished && exitCode == 0; }
};

class IProcessRunner {
public:
    virtual ~IProcessRunner() = default;
    // Full path of the program found on PATH; empty when there is none.
    virtual QString FindProgram(const QString& name) = 0;
    // Runs the program and waits for it (at most timeoutMs; then it is killed).
    virtual TProcessResult Run(const QString& program, const QStringList& arguments, int timeoutMs = 10000) = 0;
    // Starts the program without waiting for it; false when it could not be started.
    virtual bool StartDetached(const QString& program, const QStringList& arguments) = 0;
};

// The real runner on QProcess.
class TQProcessRunner : public IProcessRunner {
public:
    QString FindProgram(const QString& name) override;
    TProcessResult Run(const QString& program, const QStringList& arguments, int timeoutMs = 10000) override;
    bool StartDetached(const QString& program, const QStringList& arguments) override;
};

// The runner in use (the real one unless a test installed another); never null.
IProcessRunner& ProcessRunner();
// Installs a runner (not owned); null restores the real one.
void SetProcessRunner(IProcessRunner* runner);
