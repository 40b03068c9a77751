#pragma once
#include "platform/report/fr3_xml.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Internal: a template file and the templates it inherits from, as one element tree.
namespace report::detail {

// The bytes of a template file (a regular file of at most 64 MiB), or nothing with the reason
// in `problem`.
std::optional<QByteArray> readTemplateBytes(const QString& path, QString* problem = nullptr);

// The element tree of a template. An inherited template (`<inherited ParentReport=...>`) is
// applied over its parent, read beside it, four parents deep; otherFiles tells whether a parent
// was named. Throws ReportError for text that is no template, a chain of parents that comes
// back to a file already in it, or more elements than any label holds.
XmlNode loadTemplateTree(const QByteArray& bytes, const QString& fileName, bool& otherFiles);

} // namespace report::detail
