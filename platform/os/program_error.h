#pragma once
#include <QString>

#include <stdexcept>

namespace os {

// The base of the program's own errors (database, settings file, report, printing): their
// text is Turkish and is what the operator reads. Any other error comes from a library.
class ProgramError : public std::runtime_error {
  public:
    explicit ProgramError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

} // namespace os
