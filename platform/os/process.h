#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace os {

// How a program that was run ended.
struct ProcessRun {
    enum class End { Exited, NotStarted, TimedOut, Crashed };
    End end = End::Exited;
    int exitCode = 0;       // when it exited
    QByteArray errorOutput; // what it wrote to its standard error
};

// Running other programs; tests swap in a recording launcher.
class ProcessLauncher {
  public:
    virtual ~ProcessLauncher() = default;
    // Runs the program without a shell, in the C locale (its messages untranslated), with an
    // empty standard input and its standard output dropped, and waits for its end at most
    // timeoutMs; a program still running then is killed.
    virtual ProcessRun run(const QString& program, const QStringList& args, int timeoutMs) = 0;
};

ProcessLauncher& processLauncher();
// nullptr restores the real launcher.
void setProcessLauncher(ProcessLauncher* launcher);

// Starts this program again with the same command line, in a new process group, with the
// executable's folder as working folder, then ends this process at once with exit code 1.
[[noreturn]] void restartProcess();

} // namespace os
