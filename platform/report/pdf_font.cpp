#include "platform/report/pdf_font.h"

#include <QHash>
#include <QPainterPath>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <zlib.h>

namespace report::pdf {
namespace {

// ---- big-endian bytes --------------------------------------------------------------------

void put16(QByteArray& out, int v) {
    const auto u = static_cast<quint16>(v);
    out.append(static_cast<char>(u >> 8));
    out.append(static_cast<char>(u & 0xFF));
}

void put32(QByteArray& out, quint32 v) {
    put16(out, static_cast<int>(v >> 16));
    put16(out, static_cast<int>(v & 0xFFFF));
}

int get16(const QByteArray& data, int at) {
    if (at + 2 > data.size())
        return 0;
    return static_cast<qint16>(qFromBigEndian<quint16>(data.constData() + at));
}

quint32 get32(const QByteArray& data, int at) {
    if (at + 4 > data.size())
        return 0;
    return qFromBigEndian<quint32>(data.constData() + at);
}

quint32 checksum(const QByteArray& table) {
    quint32 sum = 0;
    for (qsizetype i = 0; i < table.size(); i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k) {
            word <<= 8;
            if (i + k < table.size())
                word |= static_cast<unsigned char>(table[i + k]);
        }
        sum += word;
    }
    return sum;
}

// PostScript name (name ID 6) from a 'name' table; empty when it has none.
QByteArray postscriptNameOf(const QByteArray& name) {
    const int count = get16(name, 2) & 0xFFFF;
    const int strings = get16(name, 4) & 0xFFFF;
    for (int i = 0; i < count; ++i) {
        const int rec = 6 + i * 12;
        const int platform = get16(name, rec) & 0xFFFF;
        const int id = get16(name, rec + 6) & 0xFFFF;
        const int length = get16(name, rec + 8) & 0xFFFF;
        const int offset = strings + (get16(name, rec + 10) & 0xFFFF);
        if (id != 6 || offset + length > name.size())
            continue;
        QByteArray out;
        if (platform == 3 || platform == 0) {
            for (int k = 0; k + 1 < length; k += 2)
                out.append(name[offset + k + 1]);
        } else {
            out = name.mid(offset, length);
        }
        return out;
    }
    return {};
}

// Keeps the characters a PDF name may hold without escapes.
QByteArray pdfNameText(const QByteArray& s) {
    QByteArray out;
    for (char c : s)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.')
            out.append(c);
    return out.isEmpty() ? QByteArray("Font") : out;
}

// ---- outlines ----------------------------------------------------------------------------

struct Point {
    double x;
    double y;
    bool onCurve;
};

QPointF mid(QPointF a, QPointF b) {
    return (a + b) / 2;
}

// Quadratic pieces for a cubic, within `tolerance` font units.
void cubicToQuadratics(QPointF p0, QPointF c1, QPointF c2, QPointF p3, std::vector<Point>& out,
                       int depth = 0) {
    const QPointF d = p3 - 3 * c2 + 3 * c1 - p0;
    const double error = std::sqrt(3.0) / 36 * std::hypot(d.x(), d.y());
    if (error <= 0.25 || depth >= 10) {
        const QPointF q = (3 * (c1 + c2) - p0 - p3) / 4;
        out.push_back({q.x(), q.y(), false});
        out.push_back({p3.x(), p3.y(), true});
        return;
    }
    const QPointF a = mid(p0, c1), b = mid(c1, c2), c = mid(c2, p3);
    const QPointF ab = mid(a, b), bc = mid(b, c), m = mid(ab, bc);
    cubicToQuadratics(p0, a, ab, m, out, depth + 1);
    cubicToQuadratics(m, bc, c, p3, out, depth + 1);
}

int clamp16(double v) {
    return static_cast<int>(std::clamp(std::lround(v), -32768L, 32767L));
}

} // namespace

QByteArray trueTypeGlyph(const QPainterPath& outline, QRect* bounds, int* points, int* contours) {
    std::vector<std::vector<Point>> shapes;
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element e = outline.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            shapes.push_back({{e.x, e.y, true}});
        } else if (shapes.empty()) {
            continue;
        } else if (e.type == QPainterPath::LineToElement) {
            shapes.back().push_back({e.x, e.y, true});
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < outline.elementCount()) {
            const Point& last = shapes.back().back();
            const QPainterPath::Element c2 = outline.elementAt(i + 1);
            const QPainterPath::Element p3 = outline.elementAt(i + 2);
            cubicToQuadratics(QPointF(last.x, last.y), QPointF(e.x, e.y), QPointF(c2.x, c2.y),
                              QPointF(p3.x, p3.y), shapes.back());
            i += 2;
        }
    }
    // Integer coordinates, without repeats and without the point that closes the contour.
    struct IntPoint {
        int x;
        int y;
        bool onCurve;
    };
    std::vector<std::vector<IntPoint>> rounded;
    for (const auto& shape : shapes) {
        std::vector<IntPoint> pts;
        for (const Point& p : shape) {
            const IntPoint q{clamp16(p.x), clamp16(p.y), p.onCurve};
            if (!pts.empty() && pts.back().x == q.x && pts.back().y == q.y &&
                pts.back().onCurve == q.onCurve)
                continue;
            pts.push_back(q);
        }
        while (pts.size() > 1 && pts.back().onCurve && pts.back().x == pts.front().x &&
               pts.back().y == pts.front().y)
            pts.pop_back();
        if (pts.size() >= 2)
            rounded.push_back(std::move(pts));
    }
    *points = 0;
    *contours = static_cast<int>(rounded.size());
    *bounds = QRect();
    if (rounded.empty())
        return {};
    int xMin = 32767, yMin = 32767, xMax = -32768, yMax = -32768;
    for (const auto& pts : rounded) {
        for (const IntPoint& p : pts) {
            xMin = std::min(xMin, p.x);
            yMin = std::min(yMin, p.y);
            xMax = std::max(xMax, p.x);
            yMax = std::max(yMax, p.y);
        }
        *points += static_cast<int>(pts.size());
    }
    *bounds = QRect(QPoint(xMin, yMin), QPoint(xMax, yMax));
    QByteArray out;
    put16(out, *contours);
    put16(out, xMin);
    put16(out, yMin);
    put16(out, xMax);
    put16(out, yMax);
    int end = -1;
    for (const auto& pts : rounded) {
        end += static_cast<int>(pts.size());
        put16(out, end);
    }
    put16(out, 0); // no instructions
    for (const auto& pts : rounded)
        for (const IntPoint& p : pts)
            out.append(static_cast<char>(p.onCurve ? 1 : 0)); // 16-bit deltas follow
    int previous = 0;
    for (const auto& pts : rounded)
        for (const IntPoint& p : pts) {
            put16(out, p.x - previous);
            previous = p.x;
        }
    previous = 0;
    for (const auto& pts : rounded)
        for (const IntPoint& p : pts) {
            put16(out, p.y - previous);
            previous = p.y;
        }
    while (out.size() % 4)
        out.append('\0');
    return out;
}

namespace {

// A zlib compressor set up once: setting one up takes a quarter megabyte each time.
class Compressor {
  public:
    explicit Compressor(int level) { ok_ = deflateInit(&z_, level) == Z_OK; }
    ~Compressor() {
        if (ok_)
            deflateEnd(&z_);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    QByteArray compress(const QByteArray& data) {
        if (!ok_ || deflateReset(&z_) != Z_OK)
            return {};
        QByteArray out(static_cast<qsizetype>(deflateBound(&z_, static_cast<uLong>(data.size()))),
                       Qt::Uninitialized);
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        z_.avail_in = static_cast<uInt>(data.size());
        z_.next_out = reinterpret_cast<Bytef*>(out.data());
        z_.avail_out = static_cast<uInt>(out.size());
        if (::deflate(&z_, Z_FINISH) != Z_STREAM_END)
            return {};
        out.resize(static_cast<qsizetype>(z_.total_out));
        return out;
    }

  private:
    z_stream z_{};
    bool ok_ = false;
};

} // namespace

QByteArray deflate(const QByteArray& data, int level) {
    static std::mutex mutex;
    static std::array<std::unique_ptr<Compressor>, 10> compressors;
    level = std::clamp(level, 1, 9);
    std::lock_guard lock(mutex);
    auto& compressor = compressors[static_cast<size_t>(level)];
    if (!compressor)
        compressor = std::make_unique<Compressor>(level);
    return compressor->compress(data);
}

EmbeddedFont::EmbeddedFont(const QRawFont& font) : font_(font) {
    const QByteArray head = font.fontTable("head");
    unitsPerEm_ = std::max(16, get16(head, 18) & 0xFFFF);
    if (head.size() < 54)
        unitsPerEm_ = std::max(16, static_cast<int>(std::lround(font.unitsPerEm())));
    font_.setPixelSize(unitsPerEm_);
    bbox_ =
        QRect(QPoint(get16(head, 36), get16(head, 38)), QPoint(get16(head, 40), get16(head, 42)));
    ascent_ = static_cast<int>(std::lround(font_.ascent()));
    descent_ = -static_cast<int>(std::lround(font_.descent()));
    capHeight_ = static_cast<int>(std::lround(font_.capHeight()));
    const QByteArray post = font.fontTable("post");
    italicAngle_ = static_cast<qint32>(get32(post, 4)) / 65536.0;
    fixedPitch_ = get32(post, 12) != 0;
    postscriptName_ = postscriptNameOf(font.fontTable("name"));
    if (postscriptName_.isEmpty())
        postscriptName_ = (font.familyName() + QLatin1Char('-') + font.styleName()).toLatin1();
    postscriptName_ = pdfNameText(postscriptName_);
    addGlyph(0, {}); // .notdef
}

void EmbeddedFont::addGlyph(quint32 index, QStringView text) {
    Glyph g;
    g.index = index;
    g.text = text.toString();
    const QList<QPointF> advances =
        font_.advancesForGlyphIndexes(QList<quint32>{index}, QRawFont::UseDesignMetrics);
    g.advance = advances.isEmpty() ? 0 : static_cast<int>(std::lround(advances[0].x()));
    // Outlines come y down at one pixel per font unit; TrueType counts y up.
    const QPainterPath path = QTransform::fromScale(1, -1).map(font_.pathForGlyph(index));
    g.record = trueTypeGlyph(path, &g.bounds, &g.points, &g.contours);
    codes_.insert(index, static_cast<quint16>(glyphs_.size()));
    glyphs_.push_back(std::move(g));
}

quint16 EmbeddedFont::code(quint32 glyph, QStringView text) {
    const auto it = codes_.constFind(glyph);
    if (it != codes_.constEnd())
        return *it;
    if (glyphs_.size() >= 0xFFFF)
        return 0;
    addGlyph(glyph, text);
    return static_cast<quint16>(glyphs_.size() - 1);
}

QByteArray EmbeddedFont::descriptorEntries() const {
    const double scale = 1000.0 / unitsPerEm_;
    const auto n = [&](double v) { return QByteArray::number(std::lround(v * scale)); };
    QRect bbox = bbox_;
    if (bbox.width() <= 1 || bbox.height() <= 1) {
        // No 'head' table (Type 1 fonts): the glyphs drawn so far.
        for (const Glyph& g : glyphs_)
            bbox |= g.bounds;
    }
    return "/Flags " + QByteArray::number(fixedPitch_ ? 5 : 4) + " /FontBBox [" + n(bbox.left()) +
           ' ' + n(bbox.top()) + ' ' + n(bbox.right()) + ' ' + n(bbox.bottom()) +
           "] /ItalicAngle " + QByteArray::number(italicAngle_, 'f', 2) + " /Ascent " + n(ascent_) +
           " /Descent " + n(descent_) + " /CapHeight " + n(capHeight_ > 0 ? capHeight_ : ascent_) +
           " /StemV 80";
}

QByteArray EmbeddedFont::widths() const {
    QByteArray out = "[1 [";
    for (size_t i = 1; i < glyphs_.size(); ++i) {
        if (i > 1)
            out += ' ';
        out += QByteArray::number(advance(static_cast<quint16>(i)), 'f', 3);
    }
    return out + "]]";
}

const QByteArray& EmbeddedFont::program() {
    const int count = codeCount();
    if (programCodes_ == count)
        return program_;
    // glyf and loca
    QByteArray glyf, loca, hmtx;
    int maxPoints = 0, maxContours = 0, advanceMax = 0;
    int minLsb = 32767, minRsb = 32767, maxExtent = -32768;
    QRect all;
    for (const Glyph& g : glyphs_) {
        put32(loca, static_cast<quint32>(glyf.size()));
        glyf += g.record;
        maxPoints = std::max(maxPoints, g.points);
        maxContours = std::max(maxContours, g.contours);
        advanceMax = std::max(advanceMax, g.advance);
        put16(hmtx, g.advance);
        put16(hmtx, g.record.isEmpty() ? 0 : g.bounds.left());
        if (!g.record.isEmpty()) {
            minLsb = std::min(minLsb, g.bounds.left());
            minRsb = std::min(minRsb, g.advance - g.bounds.right());
            maxExtent = std::max(maxExtent, g.bounds.right());
            all |= g.bounds;
        }
    }
    put32(loca, static_cast<quint32>(glyf.size()));
    if (all.isNull())
        all = QRect(0, 0, 1, 1), minLsb = minRsb = maxExtent = 0;

    QByteArray headTable;
    put32(headTable, 0x00010000);
    put32(headTable, 0x00010000);
    put32(headTable, 0); // checkSumAdjustment, set below
    put32(headTable, 0x5F0F3CF5);
    put16(headTable, 0x0003);
    put16(headTable, unitsPerEm_);
    for (int i = 0; i < 4; ++i)
        put32(headTable, 0); // created, modified
    put16(headTable, all.left());
    put16(headTable, all.top());
    put16(headTable, all.right());
    put16(headTable, all.bottom());
    put16(headTable, 0); // macStyle
    put16(headTable, 8); // lowestRecPPEM
    put16(headTable, 2); // fontDirectionHint
    put16(headTable, 1); // long loca offsets
    put16(headTable, 0);

    QByteArray hhea;
    put32(hhea, 0x00010000);
    put16(hhea, ascent_);
    put16(hhea, descent_);
    put16(hhea, 0);
    put16(hhea, advanceMax);
    put16(hhea, minLsb);
    put16(hhea, minRsb);
    put16(hhea, maxExtent);
    put16(hhea, 1); // caret slope rise
    for (int i = 0; i < 7; ++i)
        put16(hhea, 0); // run, offset, reserved, metric data format
    put16(hhea, count);

    QByteArray maxp;
    put32(maxp, 0x00010000);
    put16(maxp, count);
    put16(maxp, maxPoints);
    put16(maxp, maxContours);
    put16(maxp, 0);
    put16(maxp, 0);
    put16(maxp, 2); // zones
    for (int i = 0; i < 8; ++i)
        put16(maxp, 0);

    QByteArray post;
    put32(post, 0x00030000);
    put32(post, static_cast<quint32>(static_cast<qint32>(std::lround(italicAngle_ * 65536))));
    put16(post, 0);
    put16(post, 0);
    put32(post, fixedPitch_ ? 1 : 0);
    for (int i = 0; i < 4; ++i)
        put32(post, 0);

    // A cmap with no characters: PDF text selects glyphs by code.
    QByteArray cmap;
    put16(cmap, 0);
    put16(cmap, 1);
    put16(cmap, 3);
    put16(cmap, 1);
    put32(cmap, 12);
    for (int v : {4, 24, 0, 2, 2, 0, 0, 0xFFFF, 0, 0xFFFF, 1, 0})
        put16(cmap, v);

    const std::array<std::pair<const char*, const QByteArray*>, 8> tables = {{
        {"cmap", &cmap},
        {"glyf", &glyf},
        {"head", &headTable},
        {"hhea", &hhea},
        {"hmtx", &hmtx},
        {"loca", &loca},
        {"maxp", &maxp},
        {"post", &post},
    }};
    QByteArray font;
    const int n = static_cast<int>(tables.size());
    int power = 1, selector = 0;
    while (power * 2 <= n)
        power *= 2, ++selector;
    put32(font, 0x00010000);
    put16(font, n);
    put16(font, power * 16);
    put16(font, selector);
    put16(font, n * 16 - power * 16);
    quint32 offset = static_cast<quint32>(12 + 16 * n);
    int headOffset = 0;
    for (const auto& [tag, data] : tables) {
        font.append(tag, 4);
        put32(font, checksum(*data));
        put32(font, offset);
        put32(font, static_cast<quint32>(data->size()));
        if (QByteArrayView(tag) == "head")
            headOffset = static_cast<int>(offset);
        offset += static_cast<quint32>((data->size() + 3) & ~3);
    }
    for (const auto& [tag, data] : tables) {
        font += *data;
        while (font.size() % 4)
            font.append('\0');
    }
    qToBigEndian<quint32>(0xB1B0AFBA - checksum(font), font.data() + headOffset + 8);
    program_ = deflate(font);
    programCodes_ = count;
    return program_;
}

const QByteArray& EmbeddedFont::toUnicode() {
    const int count = codeCount();
    if (toUnicodeCodes_ == count)
        return toUnicode_;
    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<int> mapped;
    for (int i = 1; i < count; ++i)
        if (!glyphs_[static_cast<size_t>(i)].text.isEmpty())
            mapped.push_back(i);
    for (size_t from = 0; from < mapped.size(); from += 100) {
        const size_t to = std::min(mapped.size(), from + 100);
        cmap += QByteArray::number(static_cast<qulonglong>(to - from)) + " beginbfchar\n";
        for (size_t k = from; k < to; ++k) {
            const int code = mapped[k];
            cmap += '<' + QByteArray::number(code, 16).rightJustified(4, '0').toUpper() + "> <";
            for (const QChar c : glyphs_[static_cast<size_t>(code)].text)
                cmap += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    toUnicode_ = deflate(cmap);
    toUnicodeCodes_ = count;
    return toUnicode_;
}

std::shared_ptr<EmbeddedFont> embeddedFont(const QRawFont& font) {
    static std::mutex mutex;
    // Never destroyed: the font engines behind the faces go away with the application.
    static auto& faces = *new QHash<QByteArray, std::shared_ptr<EmbeddedFont>>;
    // One face whatever the size: family, style and the font file's own header.
    const QByteArray key = font.familyName().toUtf8() + '\n' + font.styleName().toUtf8() + '\n' +
                           QByteArray::number(font.weight()) + '\n' +
                           QByteArray::number(int(font.style())) + '\n' +
                           font.fontTable("head").toHex();
    std::lock_guard lock(mutex);
    auto& face = faces[key];
    if (!face)
        face = std::make_shared<EmbeddedFont>(font);
    return face;
}

} // namespace report::pdf
