#pragma once
#include "platform/report/template.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace report {

// Reads a ".fr3" template. fileName names the file in errors; the parent of an inherited
// report is looked up beside it. Throws ReportError when the text is not well-formed XML,
// is not a report, or holds no report page.
std::shared_ptr<Template> readTemplate(const QByteArray& bytes, const QString& fileName);

// Reads the file at path; throws ReportError when it cannot be read.
std::shared_ptr<Template> readTemplateFile(const QString& path);

} // namespace report
