#include "platform/report/fr3_xml.h"

#include "platform/report/report_error.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

namespace report::detail {
namespace {

// Windows-1252 characters for 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QChar cp1252(unsigned char b) {
    return b >= 0x80 && b < 0xA0 ? QChar(kCp1252High[b - 0x80]) : QChar(b);
}

// Length of the valid UTF-8 sequence at data[i], or 0.
int utf8SequenceLength(const unsigned char* data, qsizetype size, qsizetype i, char32_t& cp) {
    const unsigned char b = data[i];
    int len = 0;
    char32_t min = 0;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        len = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > size)
        return 0;
    for (int k = 1; k < len; ++k) {
        const unsigned char c = data[i + k];
        if ((c & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

constexpr int kMaxDepth = 64;

} // namespace

const QString* XmlNode::attribute(QStringView key) const {
    for (const auto& [k, v] : attributes)
        if (k == key)
            return &v;
    return nullptr;
}

void XmlNode::setAttribute(const QString& key, const QString& value) {
    for (auto& [k, v] : attributes) {
        if (k == key) {
            v = value;
            return;
        }
    }
    attributes.emplace_back(key, value);
}

QString decodeTemplateText(const QByteArray& bytes) {
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    {
        QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = strict.decode(view);
        if (!strict.hasError())
            return text;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(view.data());
    const qsizetype size = view.size();
    QString out;
    out.reserve(size);
    for (qsizetype i = 0; i < size;) {
        char32_t cp = 0;
        const int len = utf8SequenceLength(data, size, i, cp);
        if (len == 0) {
            out += cp1252(data[i]);
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(char16_t(cp));
        }
        i += len;
    }
    return out;
}

XmlNode parseXml(const QString& text, const QString& fileName) {
    QXmlStreamReader xml(text);
    std::vector<XmlNode> stack;
    XmlNode root;
    bool haveRoot = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (stack.size() >= kMaxDepth)
                throw ReportError(fileName, QStringLiteral("öğeler çok derin iç içe"));
            XmlNode node;
            node.name = xml.name().toString();
            const auto attrs = xml.attributes();
            node.attributes.reserve(attrs.size());
            for (const auto& a : attrs)
                node.attributes.emplace_back(a.qualifiedName().toString(), a.value().toString());
            stack.push_back(std::move(node));
        } else if (token == QXmlStreamReader::EndElement) {
            XmlNode node = std::move(stack.back());
            stack.pop_back();
            if (stack.empty()) {
                root = std::move(node);
                haveRoot = true;
                break; // anything after the root element is not ours
            }
            stack.back().children.push_back(std::move(node));
        }
    }
    if (!haveRoot) {
        if (xml.hasError()) {
            throw ReportError(fileName,
                              QStringLiteral("geçerli bir XML değil (satır %1, sütun %2): %3")
                                  .arg(xml.lineNumber())
                                  .arg(xml.columnNumber())
                                  .arg(xml.errorString()));
        }
        throw ReportError(fileName, QStringLiteral("geçerli bir XML değil: kök öğe yok"));
    }
    return root;
}

} // namespace report::detail
