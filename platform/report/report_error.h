#pragma once
#include "platform/os/program_error.h"

#include <QString>

namespace report {

// A template that cannot be read, or a printer that cannot be used.
class ReportError : public os::ProgramError {
  public:
    explicit ReportError(const QString& message) : os::ProgramError(message) {}
    // "<file>: <problem>"
    ReportError(const QString& file, const QString& problem)
        : ReportError(file + QStringLiteral(": ") + problem) {}

    QString message() const { return text(); }
};

} // namespace report
