#pragma once
#include "platform/report/template.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace report {

// Reads a ".fr3" template. fileName names the file in errors; the parent of an inherited
// report is looked up beside it. Throws ReportError when the text is not well-formed XML,
// is not a report, or holds no report page, when its chain of parents comes back to a file
// already in it, or when it holds, with its parents, more elements than any label would. The
// same bytes under the same name give the template read before.
std::shared_ptr<const Template> readTemplate(const QByteArray& bytes, const QString& fileName);

// Reads the file at path; throws ReportError when it cannot be read.
std::shared_ptr<const Template> readTemplateFile(const QString& path);

} // namespace report
