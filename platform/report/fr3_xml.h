#pragma once
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

// Internal: the element tree of a template file, before it is read into the model.
namespace report::detail {

struct XmlNode {
    QString name;
    std::vector<std::pair<QString, QString>> attributes;
    std::vector<XmlNode> children;

    const QString* attribute(QStringView key) const;
    void setAttribute(const QString& key, const QString& value);
};

// Text of a template: UTF-8, with bytes that are not valid UTF-8 read as Windows-1252.
QString decodeTemplateText(const QByteArray& bytes);

// Parses up to the end tag of the root element; text after it is ignored.
// Throws ReportError naming fileName when the XML is not well formed.
XmlNode parseXml(const QString& text, const QString& fileName);

} // namespace report::detail
