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
    qint64 line = 0; // where the start tag ends, as the parser counts
    qint64 column = 0;

    const QString* attribute(QStringView key) const;
    void setAttribute(const QString& key, const QString& value);
};

// An attribute's text; empty when absent.
QString string(const XmlNode& n, QStringView key);

// The data set an element names: "DataSetName", else "DataSet".
QString dataSetAlias(const XmlNode& n);

// Text of a template. An encoding named in the XML declaration is honoured (any that Qt or
// iconv knows), as are byte order marks and UTF-16/32 text; otherwise, and for a declared
// UTF-8, the text is UTF-8 with bytes that are not valid UTF-8 read as Windows-1252.
// Throws ReportError naming fileName for an unknown encoding or bytes it cannot hold.
QString decodeTemplateText(const QByteArray& bytes, const QString& fileName);

// Thrown by parseXml at the first element beyond its allowance.
struct TooManyElements {
    qint64 line = 0;
    qint64 column = 0;
};

// Parses up to the end tag of the root element; text after it is ignored.
// Throws ReportError naming fileName, with the line and column, when the XML is not well
// formed. Each element read takes one from elementsLeft; an element beyond it throws
// TooManyElements at once, so that the rest of the text is never built into a tree.
XmlNode parseXml(const QString& text, const QString& fileName, qsizetype& elementsLeft);

// "satır L, sütun C"
QString positionText(qint64 line, qint64 column);

} // namespace report::detail
