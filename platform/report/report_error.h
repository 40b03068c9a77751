#pragma once
#include <QString>
#include <stdexcept>

namespace report {

// A template that cannot be read, or a printer that cannot be used.
class ReportError : public std::runtime_error {
  public:
    explicit ReportError(const QString& message) : std::runtime_error(message.toStdString()) {}
    // "<file>: <problem>"
    ReportError(const QString& file, const QString& problem)
        : ReportError(file + QStringLiteral(": ") + problem) {}

    QString message() const { return QString::fromStdString(what()); }
};

} // namespace report
