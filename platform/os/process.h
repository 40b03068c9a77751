#pragma once
#include <QString>
#include <QStringList>

namespace os {

// Starting other programs; tests swap in a recording launcher.
class ProcessLauncher {
  public:
    virtual ~ProcessLauncher() = default;
    // Starts the program detached, without a shell; the result is not waited for.
    virtual bool startDetached(const QString& program, const QStringList& args,
                               const QString& workingDir) = 0;
};

ProcessLauncher& processLauncher();
// nullptr restores the real launcher.
void setProcessLauncher(ProcessLauncher* launcher);

// Starts this program again with the same command line, in a new process group, with the
// executable's folder as working folder, then ends this process at once with exit code 1.
[[noreturn]] void restartProcess();

} // namespace os
