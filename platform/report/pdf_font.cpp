/*
 * Builds the font data a PDF writer embeds: per-face metrics and glyph widths, compressed font
 * programs holding only the glyphs a text uses, and ToUnicode maps. fontFace hands out one shared
 * FontFace per family, style, weight and 'head' table, whatever the size. Its constructor reads
 * metrics from the face's tables and, when there is a 'head' table, prepares the face for HarfBuzz
 * subsetting. program returns a cached program or cuts a new one, falling back from subsetting to
 * rebuilding a TrueType file from the outlines Qt gives. Programs and ToUnicode maps are kept in
 * small most-recently-used lists under mutexes.
 */
#include "platform/report/pdf_font.h"

#include <QHash>
#include <QPainterPath>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>
#include <hb-subset.h>
#include <hb.h>
#include <initializer_list>
#include <list>
#include <mutex>
#include <zlib.h>

namespace report::pdf {
namespace {

// ---- big-endian bytes --------------------------------------------------------------------

void put16(QByteArray& out, int v) {
    // The cast keeps the low 16 bits, so a negative value such as -1 is written as 0xFFFF, the
    // two's complement form signed TrueType fields use.
    const auto u = static_cast<quint16>(v);
    out.append(static_cast<char>(u >> 8));
    out.append(static_cast<char>(u & 0xFF));
}

void put32(QByteArray& out, quint32 v) {
    put16(out, static_cast<int>(v >> 16));
    put16(out, static_cast<int>(v & 0xFFFF));
}

int get16(const QByteArray& data, int at) {
    // Reads past the end give 0. The result is sign-extended, so callers reading unsigned fields
    // mask it with 0xFFFF.
    if (at + 2 > data.size())
        return 0;
    return static_cast<qint16>(qFromBigEndian<quint16>(data.constData() + at));
}

quint32 get32(const QByteArray& data, int at) {
    if (at + 4 > data.size())
        return 0;
    return qFromBigEndian<quint32>(data.constData() + at);
}

// TrueType table checksum: the sum of big-endian 32-bit words, wrapping modulo 2^32, with a short
// last word padded with zeros. For example, bytes 01 02 03 04 05 sum to 0x01020304 + 0x05000000.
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
    // The header holds the record count at byte 2 and the offset of the string storage at byte 4.
    // The 12-byte records start at byte 6: platform, encoding, language, name ID, length and
    // offset.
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
        // Platforms 0 and 3 store UTF-16BE. Keeping every second byte keeps the low byte of each
        // code unit, which is enough for an ASCII name; other platforms are copied as bytes. Only
        // the first in-bounds ID 6 record is used.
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
    // If nothing survives the filter, the name becomes "Font". For example, "Noto Sans-Bold"
    // becomes "NotoSans-Bold".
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
    // The deviation of a single quadratic from the cubic is taken as sqrt(3)/36 times the length
    // of p3 - 3c2 + 3c1 - p0. At a quarter unit or less, or after ten halvings, one quadratic
    // stands.
    const QPointF d = p3 - 3 * c2 + 3 * c1 - p0;
    const double error = std::sqrt(3.0) / 36 * std::hypot(d.x(), d.y());
    if (error <= 0.25 || depth >= 10) {
        // This averages the two control points the end tangents give: (3c1 - p0)/2 from the start
        // and (3c2 - p3)/2 from the end.
        const QPointF q = (3 * (c1 + c2) - p0 - p3) / 4;
        out.push_back({q.x(), q.y(), false});
        out.push_back({p3.x(), p3.y(), true});
        return;
    }
    // The cubic is split at t = 0.5 by repeated midpoints and each half is fitted separately,
    // giving at most 1024 pieces.
    const QPointF a = mid(p0, c1), b = mid(c1, c2), c = mid(c2, p3);
    const QPointF ab = mid(a, b), bc = mid(b, c), m = mid(ab, bc);
    cubicToQuadratics(p0, a, ab, m, out, depth + 1);
    cubicToQuadratics(m, bc, c, p3, out, depth + 1);
}

int clamp16(double v) {
    // The value is rounded, then clamped to the signed 16-bit range TrueType coordinates are
    // stored in.
    return static_cast<int>(std::clamp(std::lround(v), -32768L, 32767L));
}

// The contours of an outline in font units, cubic curves made quadratic.
std::vector<std::vector<Point>> quadraticContours(const QPainterPath& outline) {
    std::vector<std::vector<Point>> shapes;
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element e = outline.elementAt(i);
        // Each MoveTo starts a contour, and elements before the first MoveTo are dropped. A
        // CurveTo consumes its two following data elements; without both it is skipped.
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
    return shapes;
}

struct IntPoint {
    int x;
    int y;
    bool onCurve;
};

// The contours in integer coordinates, without repeats and without the point that closes each
// one; what is left of a contour below two points is dropped.
std::vector<std::vector<IntPoint>> roundedContours(const std::vector<std::vector<Point>>& shapes) {
    std::vector<std::vector<IntPoint>> rounded;
    for (const auto& shape : shapes) {
        std::vector<IntPoint> pts;
        for (const Point& p : shape) {
            const IntPoint q{clamp16(p.x), clamp16(p.y), p.onCurve};
            // Rounding can make neighbours equal, so consecutive points of the same position and
            // kind are kept once.
            if (!pts.empty() && pts.back().x == q.x && pts.back().y == q.y &&
                pts.back().onCurve == q.onCurve)
                continue;
            pts.push_back(q);
        }
        // TrueType contours close by themselves, so trailing on-curve copies of the first point
        // go. For example, a closed square of five points keeps four.
        while (pts.size() > 1 && pts.back().onCurve && pts.back().x == pts.front().x &&
               pts.back().y == pts.front().y)
            pts.pop_back();
        if (pts.size() >= 2)
            rounded.push_back(std::move(pts));
    }
    return rounded;
}

// The TrueType glyph record of rounded contours; their bounds and points come back through the
// pointers.
QByteArray glyphRecord(const std::vector<std::vector<IntPoint>>& contours, QRect* bounds,
                       int* points) {
    *points = 0;
    *bounds = QRect();
    if (contours.empty())
        return {};
    // The bounds cover every point, off-curve control points included.
    int xMin = 32767, yMin = 32767, xMax = -32768, yMax = -32768;
    for (const auto& pts : contours) {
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
    put16(out, static_cast<int>(contours.size()));
    put16(out, xMin);
    put16(out, yMin);
    put16(out, xMax);
    put16(out, yMax);
    // Each entry is the index of a contour's last point, counted across all contours. For example,
    // contours of 4 and 3 points give 3 and 6.
    int end = -1;
    for (const auto& pts : contours) {
        end += static_cast<int>(pts.size());
        put16(out, end);
    }
    put16(out, 0); // no instructions
    // There is one flag byte per point and no repeat flags, so the flag count equals the point
    // count.
    for (const auto& pts : contours)
        for (const IntPoint& p : pts)
            out.append(static_cast<char>(p.onCurve ? 1 : 0)); // 16-bit deltas follow
    int previous = 0;
    for (const auto& pts : contours)
        for (const IntPoint& p : pts) {
            // Coordinates are stored as deltas from the previous point across all contours,
            // starting from 0: first every x, then every y.
            put16(out, p.x - previous);
            previous = p.x;
        }
    previous = 0;
    for (const auto& pts : contours)
        for (const IntPoint& p : pts) {
            put16(out, p.y - previous);
            previous = p.y;
        }
    // Padding each record to four bytes keeps every offset in 'loca' four-byte aligned.
    while (out.size() % 4)
        out.append('\0');
    return out;
}

// A TrueType glyph record for an outline in font units, y up; bounds, points and contours of
// the glyph come back through the pointers.
QByteArray trueTypeGlyph(const QPainterPath& outline, QRect* bounds, int* points, int* contours) {
    const std::vector<std::vector<IntPoint>> rounded = roundedContours(quadraticContours(outline));
    *contours = static_cast<int>(rounded.size());
    return glyphRecord(rounded, bounds, points);
}

// A zlib compressor set up once: setting one up takes a quarter megabyte each time.
class Compressor {
  public:
    // If setup fails, ok_ stays false and every compress call returns an empty array.
    explicit Compressor(int level) { ok_ = deflateInit(&z_, level) == Z_OK; }
    ~Compressor() {
        if (ok_)
            deflateEnd(&z_);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    QByteArray compress(const QByteArray& data) {
        // Resetting reuses the stream set up at construction for each new input.
        if (!ok_ || deflateReset(&z_) != Z_OK)
            return {};
        // deflateBound gives the worst-case output size, so a single Z_FINISH call must finish the
        // stream. Anything else yields an empty result.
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

// Levels are clamped to 1..9. There is one compressor per level, made on first use and indexed by
// level (slot 0 stays empty). All levels share one mutex, so concurrent calls run one after
// another.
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

namespace {

// What a subset is cut from: the tables a PDF reader uses, outlines and hints included.
constexpr std::array<const char*, 11> kTrueTypeTables = {
    "head", "hhea", "hmtx", "maxp", "loca", "glyf", "cvt ", "fpgm", "prep", "post", "cmap"};
// CFF faces take 'CFF ' in place of 'glyf' and 'loca', and no hint tables.
constexpr std::array<const char*, 7> kCffTables = {"head", "hhea", "hmtx", "maxp",
                                                   "CFF ", "post", "cmap"};

// Font programs and character maps are made anew for most labels: the fastest level, a few
// percent larger than the default.
constexpr int kFastLevel = 1;

hb_tag_t tagOf(const char* tag) {
    // Tags are four characters; "cvt " and "CFF " include their trailing space.
    return HB_TAG(tag[0], tag[1], tag[2], tag[3]);
}

// Copies the blob's bytes, then releases the reference passed in.
QByteArray bytesOf(hb_blob_t* blob) {
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    QByteArray out(data, static_cast<qsizetype>(length));
    hb_blob_destroy(blob);
    return out;
}

// The glyph records one after the other (glyf), where each one starts (loca), advances and left
// side bearings (hmtx), and the extremes of them that 'hhea' and 'head' give.
struct GlyphTables {
    QByteArray glyf;
    QByteArray loca;
    QByteArray hmtx;
    QRect bounds; // of every glyph
    int advanceMax = 0;
    int minLsb = 32767;
    int minRsb = 32767;
    int maxExtent = -32768;
};

GlyphTables glyphTables(const std::vector<QByteArray>& records, const std::vector<int>& advances,
                        const std::vector<QRect>& bounds) {
    // 'loca' gets the start of each record plus a final end offset, count + 1 long entries. For
    // example, records of 0, 40 and 24 bytes give 0, 0, 40, 64. An empty record has zero length
    // and a left side bearing of 0.
    GlyphTables t;
    for (size_t k = 0; k < records.size(); ++k) {
        put32(t.loca, static_cast<quint32>(t.glyf.size()));
        t.glyf += records[k];
        t.advanceMax = std::max(t.advanceMax, advances[k]);
        put16(t.hmtx, advances[k]);
        put16(t.hmtx, records[k].isEmpty() ? 0 : bounds[k].left());
        if (!records[k].isEmpty()) {
            t.minLsb = std::min(t.minLsb, bounds[k].left());
            // The right side bearing is the advance minus xMax, and the extent is xMax.
            t.minRsb = std::min(t.minRsb, advances[k] - bounds[k].right());
            t.maxExtent = std::max(t.maxExtent, bounds[k].right());
            t.bounds |= bounds[k];
        }
    }
    put32(t.loca, static_cast<quint32>(t.glyf.size()));
    // When no glyph has an outline, placeholder bounds and zeroed extremes keep the 32767 and
    // -32768 sentinels out of 'head' and 'hhea'.
    if (t.bounds.isNull())
        t.bounds = QRect(0, 0, 1, 1), t.minLsb = t.minRsb = t.maxExtent = 0;
    return t;
}

QByteArray headTable(int unitsPerEm, QRect bounds) {
    QByteArray head;
    put32(head, 0x00010000);
    put32(head, 0x00010000);
    put32(head, 0); // checkSumAdjustment, set with the whole font
    put32(head, 0x5F0F3CF5);
    put16(head, 0x0003);
    put16(head, unitsPerEm);
    for (int i = 0; i < 4; ++i)
        put32(head, 0); // created, modified
    // Bounds are built from y-up font units, so QRect's top and bottom hold yMin and yMax.
    put16(head, bounds.left());
    put16(head, bounds.top());
    put16(head, bounds.right());
    put16(head, bounds.bottom());
    put16(head, 0); // macStyle
    put16(head, 8); // lowestRecPPEM
    put16(head, 2); // fontDirectionHint
    // This matches the four-byte entries glyphTables writes to 'loca'.
    put16(head, 1); // long loca offsets
    put16(head, 0);
    return head;
}

// numberOfHMetrics equals the glyph count, so every glyph has its own advance in 'hmtx'. descent
// arrives already negative and the line gap is 0.
QByteArray hheaTable(int ascent, int descent, const GlyphTables& glyphs, int count) {
    QByteArray hhea;
    put32(hhea, 0x00010000);
    put16(hhea, ascent);
    put16(hhea, descent);
    put16(hhea, 0);
    put16(hhea, glyphs.advanceMax);
    put16(hhea, glyphs.minLsb);
    put16(hhea, glyphs.minRsb);
    put16(hhea, glyphs.maxExtent);
    put16(hhea, 1); // caret slope rise
    for (int i = 0; i < 7; ++i)
        put16(hhea, 0); // run, offset, reserved, metric data format
    put16(hhea, count);
    return hhea;
}

// maxp version 1.0. Composite limits and instruction limits stay 0 because records have no
// components or instructions.
QByteArray maxpTable(int count, int maxPoints, int maxContours) {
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
    return maxp;
}

// Format 3 carries no glyph names. The italic angle is 16.16 fixed point: -12.5 degrees becomes
// -819200, written as 0xFFF38000.
QByteArray postTable(double italicAngle, bool fixedPitch) {
    QByteArray post;
    put32(post, 0x00030000);
    put32(post, static_cast<quint32>(static_cast<qint32>(std::lround(italicAngle * 65536))));
    put16(post, 0);
    put16(post, 0);
    put32(post, fixedPitch ? 1 : 0);
    for (int i = 0; i < 4; ++i)
        put32(post, 0);
    return post;
}

// A cmap with no characters: PDF text selects glyphs by code.
QByteArray emptyCmapTable() {
    // One subtable, platform 3 encoding 1 at offset 12, format 4 of 24 bytes. Its single segment
    // is the required 0xFFFF terminator, whose delta of 1 wraps it to glyph 0.
    QByteArray cmap;
    put16(cmap, 0);
    put16(cmap, 1);
    put16(cmap, 3);
    put16(cmap, 1);
    put32(cmap, 12);
    for (int v : {4, 24, 0, 2, 2, 0, 0, 0xFFFF, 0, 0xFFFF, 1, 0})
        put16(cmap, v);
    return cmap;
}

// A font file of tables (tags in ascending order), 'head' among them: the table directory, the
// tables each padded to four bytes, and the checksum adjustment of 'head' for the whole file.
QByteArray fontFile(std::initializer_list<std::pair<const char*, const QByteArray*>> tables) {
    QByteArray font;
    const int n = static_cast<int>(tables.size());
    // searchRange is 16 times the largest power of two not above n, and entrySelector is that
    // power's log2. For 8 tables this gives 128, 3 and rangeShift 0.
    int power = 1, selector = 0;
    while (power * 2 <= n)
        power *= 2, ++selector;
    put32(font, 0x00010000);
    put16(font, n);
    put16(font, power * 16);
    put16(font, selector);
    put16(font, n * 16 - power * 16);
    // The first table starts after the 12-byte header and one 16-byte record per table.
    quint32 offset = static_cast<quint32>(12 + 16 * n);
    int headOffset = 0;
    for (const auto& [tag, data] : tables) {
        font.append(tag, 4);
        put32(font, checksum(*data));
        put32(font, offset);
        put32(font, static_cast<quint32>(data->size()));
        if (QByteArrayView(tag) == "head")
            headOffset = static_cast<int>(offset);
        // Offsets advance by padded sizes, matching the padding written below. Checksums of
        // unpadded data equal those of padded data because the checksum pads with zeros.
        offset += static_cast<quint32>((data->size() + 3) & ~3);
    }
    for (const auto& [tag, data] : tables) {
        font += *data;
        while (font.size() % 4)
            font.append('\0');
    }
    // checkSumAdjustment sits at byte 8 of 'head' and is still 0 here. Storing the constant minus
    // the whole-file sum makes the file's sum equal that constant.
    qToBigEndian<quint32>(0xB1B0AFBA - checksum(font), font.data() + headOffset + 8);
    return font;
}

// A TrueType font program of glyph records, numbered in the order given.
QByteArray trueTypeProgram(const std::vector<QByteArray>& records, const std::vector<int>& advances,
                           const std::vector<QRect>& bounds, int maxPoints, int maxContours,
                           int unitsPerEm, int ascent, int descent, double italicAngle,
                           bool fixedPitch) {
    const int count = static_cast<int>(records.size());
    const GlyphTables glyphs = glyphTables(records, advances, bounds);
    const QByteArray head = headTable(unitsPerEm, glyphs.bounds);
    const QByteArray hhea = hheaTable(ascent, descent, glyphs, count);
    const QByteArray maxp = maxpTable(count, maxPoints, maxContours);
    const QByteArray post = postTable(italicAngle, fixedPitch);
    const QByteArray cmap = emptyCmapTable();
    // The tags are listed in ascending order, as the table directory needs.
    return fontFile({
        {"cmap", &cmap},
        {"glyf", &glyphs.glyf},
        {"head", &head},
        {"hhea", &hhea},
        {"hmtx", &glyphs.hmtx},
        {"loca", &glyphs.loca},
        {"maxp", &maxp},
        {"post", &post},
    });
}

} // namespace

quint16 FontProgram::code(quint32 glyph) const {
    // lower_bound needs glyphs in ascending order, which subset checks. A glyph not in the program
    // maps to code 0, .notdef.
    const auto it = std::lower_bound(glyphs.begin(), glyphs.end(), glyph);
    return it != glyphs.end() && *it == glyph ? static_cast<quint16>(it - glyphs.begin()) : 0;
}

FontFace::FontFace(const QRawFont& font) : font_(font) {
    const QByteArray head = font.fontTable("head");
    // unitsPerEm is read at byte 18 of 'head' and is at least 16. A 'head' shorter than 54 bytes
    // falls back to QRawFont's value.
    unitsPerEm_ = std::max(16, get16(head, 18) & 0xFFFF);
    if (head.size() < 54)
        unitsPerEm_ = std::max(16, static_cast<int>(std::lround(font.unitsPerEm())));
    // At a pixel size of one em, Qt's metrics, advances and paths come out in font units.
    font_.setPixelSize(unitsPerEm_);
    bbox_ =
        QRect(QPoint(get16(head, 36), get16(head, 38)), QPoint(get16(head, 40), get16(head, 42)));
    ascent_ = static_cast<int>(std::lround(font_.ascent()));
    // Qt gives descent as a positive distance; 'hhea' and the PDF descriptor want it below the
    // baseline, so it is negated.
    descent_ = -static_cast<int>(std::lround(font_.descent()));
    capHeight_ = static_cast<int>(std::lround(font_.capHeight()));
    const QByteArray post = font.fontTable("post");
    // The italic angle is a 16.16 fixed value at byte 4 of 'post', and isFixedPitch is the 32-bit
    // field at byte 12.
    italicAngle_ = static_cast<qint32>(get32(post, 4)) / 65536.0;
    fixedPitch_ = get32(post, 12) != 0;
    postscriptName_ = postscriptNameOf(font.fontTable("name"));
    if (postscriptName_.isEmpty())
        postscriptName_ = (font.familyName() + QLatin1Char('-') + font.styleName()).toLatin1();
    postscriptName_ = pdfNameText(postscriptName_);

    // The face's own tables, for the subsetter; fonts without them are rebuilt from outlines.
    if (head.size() < 54)
        return;
    QHash<QByteArray, QByteArray> tables;
    for (const char* tag : kTrueTypeTables)
        tables.insert(tag, font.fontTable(tag));
    // A face without 'glyf' or 'loca' is taken as CFF and must then have a 'CFF ' table. Otherwise
    // source_ stays unset and every program is rebuilt from outlines.
    cff_ = tables.value("glyf").isEmpty() || tables.value("loca").isEmpty();
    if (cff_) {
        tables.insert("CFF ", font.fontTable("CFF "));
        if (tables.value("CFF ").isEmpty())
            return;
    }
    // The copied tables (the duplicate mode copies the bytes) are put into a builder face,
    // serialized into one blob and reopened as a plain face for preprocessing.
    hb_face_t* builder = hb_face_builder_create();
    const auto add = [&](const char* tag) {
        const QByteArray& data = tables[tag];
        if (data.isEmpty())
            return;
        hb_blob_t* blob = hb_blob_create(data.constData(), static_cast<unsigned>(data.size()),
                                         HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr);
        hb_face_builder_add_table(builder, tagOf(tag), blob);
        hb_blob_destroy(blob);
    };
    if (cff_)
        std::for_each(kCffTables.begin(), kCffTables.end(), add);
    else
        std::for_each(kTrueTypeTables.begin(), kTrueTypeTables.end(), add);
    hb_blob_t* file = hb_face_reference_blob(builder);
    hb_face_destroy(builder);
    hb_face_t* face = hb_face_create(file, 0);
    hb_blob_destroy(file);
    // Prepared once, a subset of a few dozen glyphs takes tens of microseconds.
    source_ = hb_subset_preprocess(face);
    hb_face_destroy(face);
}

FontFace::~FontFace() {
    if (source_)
        hb_face_destroy(source_);
}

// Locks, then defers to advancesOf, which callers already holding the mutex, such as cut, use
// directly.
std::vector<double> FontFace::advances(const QList<quint32>& glyphs) {
    std::lock_guard lock(mutex_);
    return advancesOf(glyphs);
}

// Widths are in PDF's 1000-unit glyph space: 1229 units at 2048 per em become 600.0. Unknown
// glyphs are fetched in one call and cached; any left without a result get 0.
std::vector<double> FontFace::advancesOf(const QList<quint32>& glyphs) {
    QList<quint32> missing;
    for (const quint32 glyph : glyphs)
        if (!advances_.contains(glyph))
            missing.append(glyph);
    if (!missing.isEmpty()) {
        const QList<QPointF> units =
            font_.advancesForGlyphIndexes(missing, QRawFont::UseDesignMetrics);
        for (qsizetype i = 0; i < missing.size(); ++i)
            advances_.insert(missing[i],
                             i < units.size() ? units[i].x() * 1000.0 / unitsPerEm_ : 0.0);
    }
    std::vector<double> out;
    out.reserve(static_cast<size_t>(glyphs.size()));
    for (const quint32 glyph : glyphs)
        out.push_back(advances_.value(glyph));
    return out;
}

std::shared_ptr<const FontProgram> FontFace::program(const std::vector<quint32>& glyphs) {
    std::lock_guard lock(mutex_);
    // This is a most-recently-used list of 32 programs keyed by the exact glyph list. A hit moves
    // to the front, and the oldest entry goes when a new one passes the limit.
    for (auto it = programs_.begin(); it != programs_.end(); ++it) {
        if (it->first == glyphs) {
            programs_.splice(programs_.begin(), programs_, it);
            return it->second;
        }
    }
    std::shared_ptr<const FontProgram> made = cut(glyphs);
    programs_.emplace_front(glyphs, made);
    if (programs_.size() > 32)
        programs_.pop_back();
    return made;
}

std::shared_ptr<FontProgram> FontFace::cut(const std::vector<quint32>& requested) {
    std::vector<quint32> glyphs = requested;
    // Glyph 0 is prepended unless the list already starts with it.
    if (glyphs.empty() || glyphs.front() != 0)
        glyphs.insert(glyphs.begin(), 0); // .notdef comes first in every font
    auto p = std::make_shared<FontProgram>();
    QRect bbox = bbox_;
    // Without a prepared source, or when subsetting fails, a TrueType program is rebuilt from
    // outlines, with codes in the requested order.
    if (!source_ || !subset(glyphs, *p)) {
        p->cff = false;
        p->glyphs = glyphs;
        QRect bounds;
        p->data = deflate(rebuilt(glyphs, &bounds), kFastLevel);
        if (bbox.width() <= 1 || bbox.height() <= 1)
            bbox = bounds; // no 'head' table (Type 1 fonts): the glyphs of the program
    }
    // The W array "[0 [w0 w1 ...]]" gives one width per code starting at code 0, in the program's
    // glyph order.
    p->widths = "[0 [";
    for (const double advance : advancesOf(QList<quint32>(p->glyphs.begin(), p->glyphs.end()))) {
        // A size above 4 means a width already follows "[0 [", so a separator is needed.
        if (p->widths.size() > 4)
            p->widths += ' ';
        p->widths += QByteArray::number(advance, 'f', 3);
    }
    p->widths += "]]";
    p->descriptor = descriptorEntries(bbox);
    return p;
}

bool FontFace::subset(const std::vector<quint32>& glyphs, FontProgram& out) {
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input)
        return false;
    hb_set_t* set = hb_subset_input_glyph_set(input);
    for (const quint32 glyph : glyphs)
        hb_set_add(set, glyph);
    // The missing-character box is drawn as the font draws it.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(source_, input);
    hb_subset_input_destroy(input);
    if (!plan)
        return false;
    bool ok = false;
    if (hb_face_t* cut = hb_subset_plan_execute_or_fail(plan)) {
        const hb_map_t* oldOf = hb_subset_plan_new_to_old_glyph_mapping(plan);
        const unsigned count = hb_map_get_population(oldOf);
        out.glyphs.clear();
        // new-to-old maps each new code to its original glyph. Reading codes 0, 1, 2 until a gap
        // gives the program's glyph list.
        for (unsigned k = 0; k < count && hb_map_has(oldOf, k); ++k)
            out.glyphs.push_back(hb_map_get(oldOf, k));
        // A CFF subset embeds only its 'CFF ' table, while a TrueType subset embeds the whole font
        // file.
        const QByteArray program = cff_ ? bytesOf(hb_face_reference_table(cut, tagOf("CFF ")))
                                        : bytesOf(hb_face_reference_blob(cut));
        hb_face_destroy(cut);
        // The result is accepted only if the program is non-empty, every code from 0 to count - 1
        // was mapped, and the glyphs ascend, as FontProgram::code's binary search needs.
        ok = !program.isEmpty() && out.glyphs.size() == count &&
             std::is_sorted(out.glyphs.begin(), out.glyphs.end());
        if (ok) {
            out.cff = cff_;
            out.data = deflate(program, kFastLevel);
        }
    }
    hb_subset_plan_destroy(plan);
    return ok;
}

const FontFace::Outline& FontFace::outline(quint32 glyph) {
    // Outlines are cached per glyph and never evicted.
    const auto known = outlines_.constFind(glyph);
    if (known != outlines_.constEnd())
        return *known;
    Outline g;
    const QList<QPointF> advances =
        font_.advancesForGlyphIndexes(QList<quint32>{glyph}, QRawFont::UseDesignMetrics);
    // With the pixel size at one em, the advance comes out rounded to font units.
    g.advance = advances.isEmpty() ? 0 : static_cast<int>(std::lround(advances[0].x()));
    // Outlines come y down at one pixel per font unit; TrueType counts y up.
    const QPainterPath path = QTransform::fromScale(1, -1).map(font_.pathForGlyph(glyph));
    g.record = trueTypeGlyph(path, &g.bounds, &g.points, &g.contours);
    return *outlines_.insert(glyph, std::move(g));
}

// Records are laid out in the requested order, so code k is glyphs[k]. bounds returns the union of
// every glyph's box.
QByteArray FontFace::rebuilt(const std::vector<quint32>& glyphs, QRect* bounds) {
    std::vector<QByteArray> records;
    std::vector<int> advances;
    std::vector<QRect> boxes;
    int maxPoints = 0, maxContours = 0;
    *bounds = QRect();
    for (const quint32 glyph : glyphs) {
        const Outline& g = outline(glyph);
        records.push_back(g.record);
        advances.push_back(g.advance);
        boxes.push_back(g.bounds);
        maxPoints = std::max(maxPoints, g.points);
        maxContours = std::max(maxContours, g.contours);
        *bounds |= g.bounds;
    }
    return trueTypeProgram(records, advances, boxes, maxPoints, maxContours, unitsPerEm_, ascent_,
                           descent_, italicAngle_, fixedPitch_);
}

QByteArray FontFace::descriptorEntries(QRect bbox) const {
    // Font units are scaled to PDF's 1000 per em: an ascent of 1900 at 2048 per em becomes 928.
    // Flags value 4 marks the font symbolic and 5 adds fixed pitch. CapHeight falls back to the
    // ascent, and StemV is fixed at 80.
    const double scale = 1000.0 / unitsPerEm_;
    const auto n = [&](double v) { return QByteArray::number(std::lround(v * scale)); };
    return "/Flags " + QByteArray::number(fixedPitch_ ? 5 : 4) + " /FontBBox [" + n(bbox.left()) +
           ' ' + n(bbox.top()) + ' ' + n(bbox.right()) + ' ' + n(bbox.bottom()) +
           "] /ItalicAngle " + QByteArray::number(italicAngle_, 'f', 2) + " /Ascent " + n(ascent_) +
           " /Descent " + n(descent_) + " /CapHeight " + n(capHeight_ > 0 ? capHeight_ : ascent_) +
           " /StemV 80";
}

QByteArray toUnicode(const std::vector<std::pair<quint16, QString>>& codes) {
    // A label repeats its texts, so the maps of the last documents are kept.
    static std::mutex mutex;
    static std::list<std::pair<std::vector<std::pair<quint16, QString>>, QByteArray>> kept;
    std::lock_guard lock(mutex);
    // This is a most-recently-used list of 64 deflated maps keyed by the exact code list; a hit
    // moves to the front.
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->first == codes) {
            kept.splice(kept.begin(), kept, it);
            return it->second;
        }
    }
    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // Entries go in bfchar blocks of at most 100, so 250 codes make blocks of 100, 100 and 50.
    for (size_t from = 0; from < codes.size(); from += 100) {
        const size_t to = std::min(codes.size(), from + 100);
        cmap += QByteArray::number(static_cast<qulonglong>(to - from)) + " beginbfchar\n";
        for (size_t k = from; k < to; ++k) {
            // Each code is four hex digits and maps to the UTF-16 code units of its text. For
            // example, code 3 for "A" gives <0003> <0041>, and a surrogate pair gives eight
            // digits.
            cmap += '<' + QByteArray::number(codes[k].first, 16).rightJustified(4, '0').toUpper() +
                    "> <";
            for (const QChar c : codes[k].second)
                cmap += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    kept.emplace_front(codes, deflate(cmap, kFastLevel));
    if (kept.size() > 64)
        kept.pop_back();
    return kept.front().second;
}

std::shared_ptr<FontFace> fontFace(const QRawFont& font) {
    static std::mutex mutex;
    // Never destroyed: the font engines behind the faces go away with the application.
    static auto& faces = *new QHash<QByteArray, std::shared_ptr<FontFace>>;
    // One face whatever the size: family, style and the font file's own header.
    const QByteArray key = font.familyName().toUtf8() + '\n' + font.styleName().toUtf8() + '\n' +
                           QByteArray::number(font.weight()) + '\n' +
                           QByteArray::number(int(font.style())) + '\n' +
                           font.fontTable("head").toHex();
    std::lock_guard lock(mutex);
    auto& face = faces[key];
    if (!face)
        face = std::make_shared<FontFace>(font);
    return face;
}

} // namespace report::pdf
