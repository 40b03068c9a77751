/*
 * Turns the bytes of a template into text, and the text into a tree of XmlNode. decodeTemplateText
 * chooses the encoding. A byte order mark or UTF-16/32 text is decoded directly. Otherwise it uses
 * the encoding in the XML declaration, going to Qt's converter first and then iconv. With no
 * declaration, or a declared UTF-8, it keeps valid UTF-8 and reads each other byte as
 * Windows-1252. Decoding failures throw ReportError at the line and column reached in the decoded
 * text. parseXml then builds the tree with a stack of open elements, limiting depth and spending a
 * caller-held element allowance.
 */
#include "platform/report/fr3_xml.h"

#include "platform/report/report_error.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <optional>

namespace report::detail {
namespace {

// Windows-1252 characters for 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Bytes 0x80..0x9F come from the table; every other byte keeps its own value as a code point, so
// 0x41 gives 'A' and 0xE9 gives U+00E9.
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
        // A two-byte lead keeps five payload bits. The minimum rejects overlong forms, so C0 80
        // would decode to 0, fall below 0x80 and be refused.
        len = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the data counts as invalid, so its lead byte falls back to
    // Windows-1252.
    if (i + len > size)
        return 0;
    for (int k = 1; k < len; ++k) {
        const unsigned char c = data[i + k];
        if ((c & 0xC0) != 0x80)
            return 0;
        // For E2 82 AC, cp goes 0x2, then 0x82, then 0x20AC, and the length returned is 3.
        cp = (cp << 6) | (c & 0x3F);
    }
    // Refuses overlong encodings, values past U+10FFFF and UTF-16 surrogates, none of which are
    // valid UTF-8.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// parseXml refuses a start tag while this many elements are already open, so at most 64 can nest.
constexpr int kMaxDepth = 64;

// Line and column (both from 1) of a position in the decoded text.
QString positionIn(QStringView text, qsizetype index) {
    const QStringView before = text.left(index);
    const qsizetype lastBreak = before.lastIndexOf(QLatin1Char('\n'));
    return positionText(before.count(QLatin1Char('\n')) + 1, index - lastBreak);
}

QString utf8OrWindows1252(QByteArrayView view) {
    {
        // A strict pass over the whole input comes first, so a fully valid UTF-8 file skips the
        // byte loop below.
        QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = strict.decode(view);
        if (!strict.hasError())
            return text;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(view.data());
    const qsizetype size = view.size();
    QString out;
    out.reserve(size);
    // Mixed input is decoded one unit at a time: C3 A9 becomes U+00E9 as UTF-8, while a lone E9
    // becomes U+00E9 through Windows-1252.
    for (qsizetype i = 0; i < size;) {
        char32_t cp = 0;
        const int len = utf8SequenceLength(data, size, i, cp);
        if (len == 0) {
            out += cp1252(data[i]);
            ++i;
            continue;
        }
        // Code points above the Basic Multilingual Plane need a surrogate pair in a QString.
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

// The reported position is the character just after the decoded text, where decoding stopped.
[[noreturn]] void throwBadBytes(const QString& fileName, const QString& encoding,
                                QStringView decodedSoFar) {
    throw ReportError(fileName, QStringLiteral("%1: şablonda \"%2\" kodlamasına uymayan bayt var")
                                    .arg(positionIn(decodedSoFar, decodedSoFar.size()), encoding));
}

// Decodes with Qt's converter; empty optional when Qt does not know the encoding.
std::optional<QString> decodeWithQt(QByteArrayView view, const QByteArray& encoding,
                                    const QString& fileName) {
    QStringDecoder decoder(encoding.constData(), QStringDecoder::Flag::Stateless);
    // An invalid decoder means Qt does not know the name, and the caller then tries iconv.
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(view);
    if (!decoder.hasError())
        return text;
    // Where it went wrong: the first character put in for bytes it could not read, else once
    // more a byte at a time.
    for (const QChar substitute : {QChar(QChar::ReplacementCharacter), QChar(0x1A)})
        if (const qsizetype at = text.indexOf(substitute); at >= 0)
            throwBadBytes(fileName, QString::fromLatin1(encoding), QStringView(text).left(at));
    // This decoder is built without the stateless flag, so a multi-byte character fed one byte per
    // call can complete. The loop stops at the first error, leaving in soFar the text read before
    // the bad byte.
    QStringDecoder again(encoding.constData());
    QString soFar;
    for (qsizetype i = 0; i < view.size() && !again.hasError(); ++i)
        soFar += again.decode(view.sliced(i, 1));
    throwBadBytes(fileName, QString::fromLatin1(encoding), soFar);
}

// Closes the descriptor on every way out of decodeWithIconv, including the throws.
struct IconvCloser {
    iconv_t cd;
    ~IconvCloser() { iconv_close(cd); }
};

// Decodes with iconv; empty optional when iconv does not know the encoding either.
std::optional<QString> decodeWithIconv(QByteArrayView view, const QByteArray& encoding,
                                       const QString& fileName) {
    const iconv_t cd = iconv_open("UTF-8", encoding.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    const IconvCloser closer{cd};
    // The starting size is a guess; E2BIG below grows the buffer.
    QByteArray out(view.size() * 2 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(view.data());
    size_t inLeft = static_cast<size_t>(view.size());
    size_t done = 0;
    for (;;) {
        // The output pointer is rebuilt from done on each pass, because resize may move the
        // buffer.
        char* to = out.data() + done;
        size_t outLeft = static_cast<size_t>(out.size()) - done;
        // Once no input is left, a null input asks iconv to write any closing shift sequence.
        // Empty input goes straight to this call and gives an empty string.
        const size_t rc = iconv(cd, inLeft > 0 ? &in : nullptr, &inLeft, &to, &outLeft);
        done = static_cast<size_t>(to - out.data());
        if (rc != static_cast<size_t>(-1) && inLeft == 0)
            break;
        // On E2BIG, in and inLeft have already advanced past what was converted, so after doubling
        // the buffer the loop resumes where it stopped.
        if (rc == static_cast<size_t>(-1) && errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // Any other failure, such as an invalid sequence or one cut off at the end, is reported
        // after the text converted so far.
        if (rc == static_cast<size_t>(-1))
            throwBadBytes(fileName, QString::fromLatin1(encoding),
                          QString::fromUtf8(out.constData(), static_cast<qsizetype>(done)));
    }
    return QString::fromUtf8(out.constData(), static_cast<qsizetype>(done));
}

// The encoding named in the XML declaration at the start of the bytes, or empty.
QByteArray declaredEncoding(QByteArrayView view) {
    // Only a declaration at the very first byte counts; a UTF-8 byte order mark has already been
    // sliced off.
    if (!view.startsWith("<?xml"))
        return {};
    // The closing "?>" is sought only in the first 1024 bytes.
    const qsizetype end = view.first(std::min<qsizetype>(view.size(), 1024)).indexOf("?>");
    if (end < 0)
        return {};
    static const QRegularExpression re(
        QStringLiteral("\\sencoding\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"));
    // Latin-1 maps every byte to a character, so the pattern can run over bytes in any
    // ASCII-compatible encoding.
    const auto m = re.match(QString::fromLatin1(view.first(end)));
    if (!m.hasMatch())
        return {};
    // For encoding='ISO-8859-9' the first group is empty, so the second is used. An empty value
    // yields an empty name and is treated as no declaration.
    return (m.capturedLength(1) > 0 ? m.captured(1) : m.captured(2)).trimmed().toLatin1();
}

bool isWideUnicode(QStringConverter::Encoding e) {
    // Among Qt's encodings, this leaves the UTF-16 and UTF-32 forms.
    return e != QStringConverter::Utf8 && e != QStringConverter::Latin1 &&
           e != QStringConverter::System;
}

// A Turkish account of what the XML parser found wrong.
QString xmlProblem(const QXmlStreamReader& xml) {
    // Two error codes are named directly; the rest are recognised from the parser's error text.
    switch (xml.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError:
        return QStringLiteral("şablon yarıda kesilmiş, XML beklenmeden bitiyor");
    case QXmlStreamReader::UnexpectedElementError:
        return QStringLiteral("beklenmeyen öğe");
    default:
        break;
    }
    // The parser's own texts are English; the common ones are said in Turkish.
    static const std::pair<const char*, const char*> known[] = {
        {"^Opening and ending tag mismatch", "açılış ve kapanış etiketleri uyuşmuyor"},
        {"^Attribute '(.*)' redefined", "\"%1\" özniteliği iki kez yazılmış"},
        {"^Entity '(.*)' not declared", "tanımsız karakter varlığı (&%1;)"},
        {"^Invalid character reference", "geçersiz karakter başvurusu"},
        {"^Invalid XML character", "XML'de bulunamayacak bir karakter var"},
        {"^Invalid XML name", "geçersiz öğe ya da öznitelik adı"},
        {"^Start tag expected", "bir XML öğesi bekleniyordu"},
        {"^XML declaration not at start", "XML bildirimi dosyanın başında değil"},
        {"is an invalid encoding name", "XML bildirimindeki kodlama adı geçersiz"},
        {"^Sequence '\\]\\]>' not allowed", "içerikte \"]]>\" bulunamaz"},
        {"^Unexpected '(.*)'", "beklenmeyen karakter"},
        {"^Expected ", "beklenmeyen karakter"},
    };
    const QString english = xml.errorString();
    // Patterns are tried in order and the first match wins; %1 is filled from the first capture
    // group.
    for (const auto& [pattern, turkish] : known) {
        const QRegularExpression re(QString::fromLatin1(pattern));
        const auto m = re.match(english);
        if (!m.hasMatch())
            continue;
        QString text = QString::fromUtf8(turkish);
        if (text.contains(QLatin1String("%1")))
            text = text.arg(m.captured(1));
        return QStringLiteral("XML düzgün değil: ") + text;
    }
    return QStringLiteral("XML düzgün değil");
}

} // namespace

QString positionText(qint64 line, qint64 column) {
    // A parser count of 0 is shown as 1.
    return QStringLiteral("satır %1, sütun %2")
        .arg(std::max<qint64>(line, 1))
        .arg(std::max<qint64>(column, 1));
}

const QString* XmlNode::attribute(QStringView key) const {
    // Linear search in document order; the first attribute with the key is returned.
    for (const auto& [k, v] : attributes)
        if (k == key)
            return &v;
    return nullptr;
}

// Replaces the first value with the key in place, otherwise appends, so the order of existing
// attributes is kept.
void XmlNode::setAttribute(const QString& key, const QString& value) {
    for (auto& [k, v] : attributes) {
        if (k == key) {
            v = value;
            return;
        }
    }
    attributes.emplace_back(key, value);
}

QString string(const XmlNode& n, QStringView key) {
    const QString* s = n.attribute(key);
    return s ? *s : QString();
}

QString dataSetAlias(const XmlNode& n) {
    QString alias = string(n, u"DataSetName");
    // An attribute that is present but empty also falls back to "DataSet".
    return alias.isEmpty() ? string(n, u"DataSet") : alias;
}

QString decodeTemplateText(const QByteArray& bytes, const QString& fileName) {
    QByteArrayView view(bytes);
    // Byte order marks, and UTF-16/32 text that starts with '<'.
    if (const auto detected = QStringConverter::encodingForData(view, u'<')) {
        if (*detected == QStringConverter::Utf8) {
            // Skips the 3-byte UTF-8 mark and goes on to the declaration check.
            view = view.sliced(3);
        } else {
            // Text in a detected UTF-16/32 form is decoded whole, and any declaration in it is not
            // consulted.
            QStringDecoder decoder(*detected, QStringDecoder::Flag::Stateless);
            QString text = decoder.decode(view);
            if (decoder.hasError())
                throwBadBytes(fileName,
                              QString::fromLatin1(QStringConverter::nameForEncoding(*detected)),
                              text.left(text.indexOf(QChar::ReplacementCharacter)));
            return text;
        }
    }
    const QByteArray declared = declaredEncoding(view);
    if (declared.isEmpty())
        return utf8OrWindows1252(view);
    const auto known = QStringConverter::encodingForName(declared.constData());
    if (known && *known == QStringConverter::Utf8)
        return utf8OrWindows1252(view);
    // Text with no byte order mark that does not begin with '<' in UTF-16/32 cannot be in the wide
    // form it declares.
    if (known && isWideUnicode(*known))
        throw ReportError(fileName,
                          QStringLiteral("%1: şablon \"%2\" kodlamasında olduğunu bildiriyor "
                                         "ama dosya bu kodlamada değil")
                              .arg(positionText(1, 1), QString::fromLatin1(declared)));
    if (auto text = decodeWithQt(view, declared, fileName))
        return *text;
    if (auto text = decodeWithIconv(view, declared, fileName))
        return *text;
    // Neither Qt nor iconv knows the name, so the error points at the start of the file.
    throw ReportError(fileName,
                      QStringLiteral("%1: şablonun bildirdiği \"%2\" kodlaması bilinmiyor")
                          .arg(positionText(1, 1), QString::fromLatin1(declared)));
}

XmlNode parseXml(const QString& text, const QString& fileName, qsizetype& elementsLeft) {
    QXmlStreamReader xml(text);
    // Open elements; each is moved into its parent's children at its end tag, so children stay in
    // document order.
    std::vector<XmlNode> stack;
    XmlNode root;
    bool haveRoot = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // The depth limit is checked before the allowance, so a too-deep element spends
            // nothing.
            if (stack.size() >= kMaxDepth)
                throw ReportError(fileName,
                                  QStringLiteral("%1: öğeler çok derin iç içe")
                                      .arg(positionText(xml.lineNumber(), xml.columnNumber())));
            // The allowance is taken by reference, so what is left carries over to a later call
            // made with the same variable.
            if (elementsLeft <= 0)
                throw TooManyElements{xml.lineNumber(), xml.columnNumber()};
            --elementsLeft;
            XmlNode node;
            node.name = xml.name().toString();
            node.line = xml.lineNumber();
            node.column = xml.columnNumber();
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
                // Because reading stops here, errors after the root end tag are never reported.
                break; // anything after the root element is not ours
            }
            stack.back().children.push_back(std::move(node));
        }
    }
    // Reached on a parser error, such as a tag mismatch or truncated text, or when the input holds
    // no element at all.
    if (!haveRoot) {
        const QString where = positionText(xml.lineNumber(), xml.columnNumber());
        if (xml.hasError())
            throw ReportError(fileName, where + QStringLiteral(": ") + xmlProblem(xml));
        throw ReportError(fileName, where + QStringLiteral(": şablonda XML öğesi yok"));
    }
    return root;
}

} // namespace report::detail
