#pragma once
#include "platform/os/process.h"

#include <QStringList>
#include <vector>

struct LaunchCall {
    QString program;
    QStringList args;
};

// Records the programs that the code under test starts, without starting them.
class RecordingLauncher : public os::ProcessLauncher {
  public:
    RecordingLauncher() { os::setProcessLauncher(this); }
    ~RecordingLauncher() override { os::setProcessLauncher(nullptr); }
    bool startDetached(const QString& program, const QStringList& args,
                       const QString& /*workingDir*/) override {
        calls.push_back({program, args});
        return true;
    }
    std::vector<LaunchCall> calls;
};
