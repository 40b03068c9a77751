/*
 * Turns a PageSource's pages into the bytes of a PDF file. It paints them with a QPainter onto a
 * paint device whose engine writes PDF content operators instead of pixels. The engine appends to
 * the current page's content in Document and registers fonts, images, opacities and brush patterns
 * as numbered resources that all pages share. Glyph codes are written as placeholders, because
 * each font is cut to exactly the glyphs used only when Document::finish runs. finish then patches
 * the codes and has Writer emit every object with its byte offset and the cross-reference table.
 * Shaped text and deflated images are cached across documents behind mutexes.
 */
#include "platform/report/pdf_writer.h"

#include "platform/report/page_source.h"
#include "platform/report/pdf_font.h"

#include <QDateTime>
#include <QGlyphRun>
#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace report {
namespace {

// Points per millimetre: 72 points per inch over 25.4 mm per inch, so an A4 height of 297 mm is
// about 841.89 pt.
constexpr double kPtPerMm = 72.0 / 25.4;

// ---- numbers and strings -----------------------------------------------------------------

// A number with at most three decimals, and a blank.
void put(QByteArray& out, double v) {
    // NaN and infinities become 0, so the content never holds text the PDF number syntax cannot
    // read.
    if (!std::isfinite(v))
        v = 0;
    // Rounds to thousandths as an integer, so no floating-point formatting is needed; the clamp
    // keeps the product far inside long long. Example: 12.3456 gives 12346 and is written
    // "12.346"; -0.0004 rounds to 0 and prints "0" without a sign.
    long long scaled = std::llround(std::clamp(v, -1e12, 1e12) * 1000);
    char buf[32];
    char* p = buf;
    if (scaled < 0) {
        *p++ = '-';
        scaled = -scaled;
    }
    // The integer part; the 32-byte buffer holds a sign, at most 13 integer digits, the point,
    // three decimals and the blank.
    p = std::to_chars(p, buf + sizeof buf, scaled / 1000).ptr;
    // The fraction is written only when nonzero, with trailing zeros dropped: frac 500 gives ".5",
    // frac 50 gives ".05" and frac 5 gives ".005".
    if (const int frac = static_cast<int>(scaled % 1000)) {
        *p++ = '.';
        *p++ = static_cast<char>('0' + frac / 100);
        if (frac % 100) {
            *p++ = static_cast<char>('0' + frac / 10 % 10);
            if (frac % 10)
                *p++ = static_cast<char>('0' + frac % 10);
        }
    }
    *p++ = ' ';
    // Every number ends in a blank, so callers can append the next operand or operator directly.
    out.append(buf, p - buf);
}

// The same formatting without the trailing blank, for values inside dictionaries and arrays.
QByteArray number(double v) {
    QByteArray out;
    put(out, v);
    out.chop(1);
    return out;
}

// A text string: UTF-16BE with its byte order mark, as hex.
QByteArray textString(const QString& s) {
    // Each QChar is one UTF-16 unit, so a character outside the BMP comes out as its surrogate
    // pair. Example: "A" becomes <FEFF0041>.
    QByteArray out = "<FEFF";
    for (const QChar c : s)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

// Components run from 0 to 1. "rg" sets the fill colour and "RG" the stroke colour; alpha is not
// written here but goes through a graphics state.
void putColor(QByteArray& out, const QColor& c, const char* op) {
    put(out, c.redF());
    put(out, c.greenF());
    put(out, c.blueF());
    out += op;
    out += '\n';
}

// QTransform's m11 m12 m21 m22 dx dy order matches the a b c d e f operands of cm. An identity
// matrix is skipped to keep the content short.
void putTransform(QByteArray& out, const QTransform& t) {
    if (t.isIdentity())
        return;
    for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()})
        put(out, v);
    out += "cm\n";
}

// Whether elements from..from+4 are a rectangle as QPainterPath::addRect makes it.
bool isRect(const QPainterPath& path, int from) {
    // A rectangle needs five elements: the moveTo and four lineTos. A sixth element, if there is
    // one, must start a new subpath, so a rectangle that the path goes on drawing from is not
    // taken as one.
    if (from + 4 >= path.elementCount())
        return false;
    if (from + 5 < path.elementCount() && !path.elementAt(from + 5).isMoveTo())
        return false;
    QPointF p[5];
    for (int k = 0; k < 5; ++k) {
        const QPainterPath::Element e = path.elementAt(from + k);
        if (k > 0 && !e.isLineTo())
            return false;
        p[k] = e;
    }
    // The corners must come in addRect's order: top edge, right edge, bottom edge, then left edge
    // back to the start.
    return p[4] == p[0] && p[0].y() == p[1].y() && p[1].x() == p[2].x() && p[2].y() == p[3].y() &&
           p[3].x() == p[0].x();
}

// Path construction operators; true when the path has something to paint.
bool putPath(QByteArray& out, const QPainterPath& path) {
    // start is the index of the open subpath's moveTo, or -1 when none is open or a rectangle was
    // just written. any records whether a segment or rectangle was written.
    const int count = path.elementCount();
    int start = -1;
    bool any = false;
    // Writes "h" only when the subpath has at least two segments and ends where it began, so a
    // stroked closed shape gets a line join at its start instead of two caps. Example: start 0 and
    // last 1 is a single segment and is left open.
    const auto closeIfBack = [&](int last) {
        if (start < 0 || last - start < 2)
            return;
        const QPainterPath::Element a = path.elementAt(start), b = path.elementAt(last);
        if (std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9)
            out += "h\n";
    };
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            closeIfBack(i - 1);
            // Written as one "re" with the opposite corner (element i+2) giving width and height.
            // Example: addRect(10, 20, 30, 40) gives "10 20 30 40 re". re closes itself, so no
            // subpath stays open, and i skips the four lineTos.
            if (isRect(path, i)) {
                const QPainterPath::Element corner = path.elementAt(i + 2);
                put(out, e.x);
                put(out, e.y);
                put(out, corner.x - e.x);
                put(out, corner.y - e.y);
                out += "re\n";
                start = -1;
                any = true;
                i += 4;
                break;
            }
            start = i;
            put(out, e.x);
            put(out, e.y);
            out += "m\n";
            break;
        case QPainterPath::LineToElement:
            put(out, e.x);
            put(out, e.y);
            out += "l\n";
            any = true;
            break;
        case QPainterPath::CurveToElement:
            // Qt stores a cubic as a CurveTo (first control point) followed by two CurveToData
            // elements (second control point, end point), and all three become operands of "c". A
            // curve cut short ends the path's output here.
            if (i + 2 >= count)
                return any;
            for (int k = 0; k < 3; ++k) {
                put(out, path.elementAt(i + k).x);
                put(out, path.elementAt(i + k).y);
            }
            out += "c\n";
            i += 2;
            any = true;
            break;
        // Data elements were already written with their CurveTo.
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    // Closes the last subpath, which no later moveTo closed.
    closeIfBack(count - 1);
    return any;
}

// ---- text ----------------------------------------------------------------------------------

// A run of glyphs of one face, placed from the layout's origin.
struct ShapedRun {
    // The face is shared by every size of the font, so all sizes embed one program.
    std::shared_ptr<pdf::FontFace> face;
    // Used directly as the Tf size, because the page content is in device pixels.
    double size = 0; // px
    std::vector<quint32> glyphs;
    // Positions in device pixels from the layout's origin, baseline included.
    QList<QPointF> positions;
    // Used in putRun to work out where the pen would land after each glyph.
    std::vector<double> advances; // thousandths of an em
    std::vector<QString> texts;   // the characters each glyph was shaped from
    // Marks glyphs equal to the font's glyph for " ", the only glyphs after which justification
    // space is added.
    std::vector<bool> spaces;     // glyph of a blank
};

// ascent and x lead from the point drawTextItem gets to the layout origin; naturalWidth is
// compared with the item's width to find justification space.
struct ShapedText {
    std::vector<ShapedRun> runs;
    double ascent = 0;
    double x = 0;
    double naturalWidth = 0;
};

// The characters each glyph of a line was shaped from, run by run. A glyph that is the font's
// own glyph for the next character stands for it; elsewhere (ligatures, letters composed from
// marks, reordered glyphs) the layout tells the glyphs of the character's cluster, and the
// cluster's characters go to its first glyph: the others stand for none.
std::vector<std::vector<QString>> glyphTexts(const QTextLine& line, const QString& text,
                                             const QList<QGlyphRun>& runs) {
    // One drawn glyph: its run and its index in that run. drawn lists every glyph of the line, run
    // by run.
    struct Glyph {
        qsizetype run;
        qsizetype index;
    };
    std::vector<Glyph> drawn;
    std::vector<std::vector<QString>> texts;
    // Each run's list is the font's glyphs for the whole text; runs with the same raw font reuse
    // the list found for the first of them.
    std::vector<QList<quint32>> nominal; // each run's font's glyph for each code point
    bool rtl = false;
    for (qsizetype r = 0; r < runs.size(); ++r) {
        const QList<quint32>& glyphs = runs[r].glyphIndexes();
        texts.emplace_back(static_cast<size_t>(glyphs.size()));
        for (qsizetype k = 0; k < glyphs.size(); ++k)
            drawn.push_back({r, k});
        // If any run is right to left, the fast nominal match below is skipped, because glyph
        // order need not follow text order.
        rtl = rtl || runs[r].isRightToLeft();
        const QRawFont font = runs[r].rawFont();
        qsizetype same = 0;
        while (same < r && runs[same].rawFont() != font)
            ++same;
        nominal.push_back(same < r ? nominal[static_cast<size_t>(same)]
                                   : font.glyphIndexesForString(text));
    }
    const auto glyphAt = [&](size_t d) {
        return runs[drawn[d].run].glyphIndexes()[drawn[d].index];
    };
    const auto positionAt = [&](size_t d) {
        return runs[drawn[d].run].positions()[drawn[d].index];
    };
    using Cluster = std::vector<std::pair<quint32, QPointF>>;
    // The glyphs and positions the line draws for the one character at `at`. Characters whose
    // lists are equal belong to the same cluster.
    const auto clusterOf = [&](qsizetype at) {
        Cluster out;
        for (const QGlyphRun& run : line.glyphRuns(static_cast<int>(at), 1)) {
            const QList<quint32>& glyphs = run.glyphIndexes();
            const QList<QPointF>& positions = run.positions();
            for (qsizetype k = 0; k < glyphs.size() && k < positions.size(); ++k)
                out.emplace_back(glyphs[k], positions[k]);
        }
        return out;
    };
    // 2 for a surrogate pair, so a pair is handled as one character and `point` moves once for it.
    const auto lengthAt = [&](qsizetype at) -> qsizetype {
        return text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()
                   ? 2
                   : 1;
    };
    // point indexes the nominal lists and moves by one for each character.
    size_t next = 0; // the glyph that the next character's would be
    qsizetype point = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = lengthAt(i);
        // Fast path. Example: "ab" in a font without ligatures: drawn glyph 0 equals the nominal
        // glyph of 'a' and gets "a", then drawn glyph 1 matches 'b'.
        if (!rtl && next < drawn.size()) {
            const QList<quint32>& own = nominal[static_cast<size_t>(drawn[next].run)];
            if (point < own.size() && own[point] == glyphAt(next)) {
                texts[static_cast<size_t>(drawn[next].run)]
                     [static_cast<size_t>(drawn[next].index)] = text.mid(i, length);
                ++next;
                i += length;
                ++point;
                continue;
            }
        }
        // Slow path: the following characters join this one as long as their clusters are equal.
        // Example: in an "fi" ligature, 'f' and 'i' both report the ligature glyph, so "fi" goes
        // to that glyph.
        const Cluster cluster = clusterOf(i);
        qsizetype end = i + length;
        ++point;
        while (end < text.size() && clusterOf(end) == cluster) {
            end += lengthAt(end);
            ++point;
        }
        // The cluster's first glyph is looked up by glyph and position, since the same glyph can
        // appear elsewhere on the line. The text is appended to what the glyph already holds, and
        // next moves past the cluster's glyphs. An empty cluster assigns the characters to no
        // glyph.
        for (size_t d = 0; !cluster.empty() && d < drawn.size(); ++d) {
            if (glyphAt(d) == cluster.front().first && positionAt(d) == cluster.front().second) {
                texts[static_cast<size_t>(drawn[d].run)][static_cast<size_t>(drawn[d].index)] +=
                    text.mid(i, end - i);
                next = d + cluster.size();
                break;
            }
        }
        i = end;
    }
    return texts;
}

// Returns a run with a null face for an empty run or an unusable font; putRun skips such runs.
ShapedRun shapedRun(const QGlyphRun& run, std::vector<QString> texts) {
    ShapedRun out;
    const QRawFont raw = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    if (glyphs.isEmpty() || !raw.isValid() || raw.pixelSize() <= 0)
        return out;
    out.face = pdf::fontFace(raw);
    out.size = raw.pixelSize();
    out.glyphs.assign(glyphs.begin(), glyphs.end());
    out.positions = run.positions();
    out.advances = out.face->advances(glyphs);
    out.texts = std::move(texts);
    // Texts are made one per glyph, so putRun can index them by glyph.
    out.texts.resize(out.glyphs.size());
    // value(0) gives 0 when the string yields no glyph.
    const quint32 space = raw.glyphIndexesForString(QStringLiteral(" ")).value(0);
    for (const quint32 glyph : glyphs)
        out.spaces.push_back(glyph == space);
    return out;
}

// The glyphs of a text item, shaped as the layout that drew it shaped them. Labels draw the
// same short texts again and again (digits, currency), so shapes are kept.
std::shared_ptr<const ShapedText> shapedText(const QString& text, const QFont& font, bool rtl) {
    // Shared by all threads; the lock covers only the lookup and the insert.
    static std::mutex mutex;
    // Never destroyed: the font engines behind the shapes go away with the application.
    static auto& cache = *new QHash<QString, std::shared_ptr<const ShapedText>>;
    // NUL separators keep neighbouring parts of the key from running together; the key holds the
    // text, the font description, the hinting preference and the direction.
    const QString key = text + QChar(0) + font.toString() + QChar(0) +
                        QString::number(font.hintingPreference()) + QChar(rtl ? u'r' : u'l');
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.constFind(key); it != cache.constEnd())
            return *it;
    }
    // Shaping runs unlocked, so two threads may shape the same key; the later insert replaces the
    // earlier one.
    auto shaped = std::make_shared<ShapedText>();
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::NoWrap);
    // Left-aligned in absolute terms with no wrapping, and the huge width keeps the text on one
    // line.
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e7);
    layout.endLayout();
    if (line.isValid()) {
        shaped->ascent = line.ascent();
        shaped->x = line.x();
        shaped->naturalWidth = line.naturalTextWidth();
        const QList<QGlyphRun> runs = line.glyphRuns();
        // Texts are found before the runs are moved into ShapedRun, one list per run.
        std::vector<std::vector<QString>> texts = glyphTexts(line, text, runs);
        for (qsizetype r = 0; r < runs.size(); ++r)
            shaped->runs.push_back(shapedRun(runs[r], std::move(texts[static_cast<size_t>(r)])));
    }
    std::lock_guard lock(mutex);
    // Past 2000 entries the cache is emptied at once; shapes already handed out live on through
    // their shared pointers.
    if (cache.size() > 2000)
        cache.clear();
    cache.insert(key, shaped);
    return shaped;
}

// ---- resources kept between documents ------------------------------------------------------

struct ImageData {
    int width = 0;
    int height = 0;
    QByteArray rgb;   // deflated
    QByteArray alpha; // deflated; empty when opaque
};

// Deflated pictures by QImage::cacheKey(): a template's embedded pictures are drawn on every
// label.
std::shared_ptr<const ImageData> imageData(const QImage& image) {
    static std::mutex mutex;
    // Most recently used first; a hit moves its entry to the front.
    static std::list<std::pair<qint64, std::shared_ptr<const ImageData>>> cache;
    // Images that share data share the key, so a template's picture drawn on every label is
    // deflated once.
    const qint64 key = image.cacheKey();
    {
        std::lock_guard lock(mutex);
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            if (it->first == key) {
                cache.splice(cache.begin(), cache, it);
                return it->second;
            }
        }
    }
    auto data = std::make_shared<ImageData>();
    // Non-premultiplied ARGB32, so the channels split directly into RGB samples and an alpha mask.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    data->width = argb.width();
    data->height = argb.height();
    QByteArray rgb, alpha;
    rgb.reserve(qsizetype(argb.width()) * argb.height() * 3);
    alpha.reserve(qsizetype(argb.width()) * argb.height());
    // When every pixel has alpha 255 the alpha is not kept, and no soft mask is written.
    bool opaque = true;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            rgb.append(static_cast<char>(qRed(line[x])));
            rgb.append(static_cast<char>(qGreen(line[x])));
            rgb.append(static_cast<char>(qBlue(line[x])));
            alpha.append(static_cast<char>(qAlpha(line[x])));
            opaque = opaque && qAlpha(line[x]) == 255;
        }
    }
    data->rgb = pdf::deflate(rgb);
    if (!opaque)
        data->alpha = pdf::deflate(alpha);
    std::lock_guard lock(mutex);
    cache.emplace_front(key, data);
    // At most 16 pictures stay; the least recently used one drops out.
    if (cache.size() > 16)
        cache.pop_back();
    return data;
}

// The 8 x 8 cell of a Qt brush pattern: the pixels it paints.
std::vector<QPoint> patternCell(Qt::BrushStyle style) {
    // The raster engine paints the pattern into a transparent 8 x 8 image, and pixels with alpha
    // above 127 count as set, so dense patterns match Qt's own bits.
    QImage cell(8, 8, QImage::Format_ARGB32);
    cell.fill(Qt::transparent);
    {
        QPainter p(&cell);
        p.fillRect(cell.rect(), QBrush(Qt::black, style));
    }
    std::vector<QPoint> on;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (qAlpha(cell.pixel(x, y)) > 127)
                on.emplace_back(x, y);
    return on;
}

// What one 8 x 8 cell of a brush pattern paints: the hatches as lines one device pixel wide
// through the pixels the raster engine sets, the dense patterns as those pixels.
QByteArray patternCellContent(Qt::BrushStyle style, const QColor& color) {
    QByteArray cell;
    QByteArray lines;
    const auto segment = [&](double x1, double y1, double x2, double y2) {
        put(lines, x1);
        put(lines, y1);
        lines += "m ";
        put(lines, x2);
        put(lines, y2);
        lines += "l\n";
    };
    // CrossPattern sets both the horizontal and the vertical flag, and DiagCrossPattern sets both
    // diagonals.
    const bool horizontal = style == Qt::HorPattern || style == Qt::CrossPattern;
    const bool vertical = style == Qt::VerPattern || style == Qt::CrossPattern;
    const bool falling = style == Qt::FDiagPattern || style == Qt::DiagCrossPattern;
    const bool rising = style == Qt::BDiagPattern || style == Qt::DiagCrossPattern;
    // A one-unit-wide line centred at 3.5 covers exactly pixel row 3; the vertical line at 4.5
    // covers column 4.
    if (horizontal)
        segment(0, 3.5, 8, 3.5);
    if (vertical)
        segment(4.5, 0, 4.5, 8);
    // Diagonals run past the cell's corners; the cell's 8 x 8 box clips their ends, so
    // neighbouring tiles join without gaps.
    if (falling)
        segment(-1, -1, 9, 9);
    if (rising)
        segment(-1, 9, 9, -1);
    // Hatches are stroked at width 1 with butt caps; every other style fills one unit square per
    // set pixel.
    if (!lines.isEmpty()) {
        putColor(cell, color, "RG");
        return cell + "1 w 0 J\n" + lines + "S\n";
    }
    putColor(cell, color, "rg");
    for (const QPoint& on : patternCell(style)) {
        put(cell, on.x());
        put(cell, on.y());
        cell += "1 1 re\n";
    }
    return cell + "f\n";
}

// ---- the document ------------------------------------------------------------------------

// A resource of the document by its kind and its number from 1 ("/F1", "/Im2").
QByteArray resourceName(const char* prefix, size_t index) {
    // Index 0 gives "/F1", index 2 gives "/F3".
    return prefix + QByteArray::number(static_cast<qulonglong>(index + 1));
}

// Where key stands in list; appended when new.
template <typename T> size_t indexIn(std::vector<T>& list, const T& key) {
    // A linear search keeps entries in first-use order, and that order is also the resource
    // numbering.
    const auto it = std::find(list.begin(), list.end(), key);
    if (it != list.end())
        return static_cast<size_t>(it - list.begin());
    list.push_back(key);
    return list.size() - 1;
}

class Writer;

// Holds each page's content and the lists of resources in first-use order; an index into a list is
// that resource's number. content() and putCode need a page, so startPage must come first.
class Document {
  public:
    explicit Document(int resolution) : resolution_(resolution) {}

    int resolution() const { return resolution_; }
    // A4 until the first page is started.
    QSizeF pageSizeMm() const { return pages_.empty() ? QSizeF(210, 297) : pages_.back().sizeMm; }

    void startPage(QSizeF sizeMm) {
        Page page;
        page.sizeMm = sizeMm.isEmpty() ? QSizeF(210, 297) : sizeMm;
        // Device pixels at the resolution, y down, to points, y up.
        const double s = 72.0 / resolution_;
        // Example at 300 dpi: s = 0.24 and A4 height 841.89 pt, so device (0, 0) lands at (0,
        // 841.89), the top left, and device y 3508 lands near 0.
        for (double v : {s, 0.0, 0.0, -s, 0.0, page.sizeMm.height() * kPtPerMm})
            put(page.content, v);
        page.content += "cm\n";
        pages_.push_back(std::move(page));
    }
    QByteArray& content() { return pages_.back().content; }

    // The document's font of a face.
    size_t font(const std::shared_ptr<pdf::FontFace>& face) {
        const auto known = std::find_if(fonts_.begin(), fonts_.end(),
                                        [&](const FontUse& f) { return f.face == face; });
        if (known != fonts_.end())
            return static_cast<size_t>(known - fonts_.begin());
        fonts_.push_back({face, {}});
        return fonts_.size() - 1;
    }

    // The font resource (2 for "/F3") that draws a glyph standing for text: the font's first
    // character map where the glyph stands for the same characters or for none yet. A glyph
    // drawn for different characters (a missing-character box, a letter composed from marks
    // and the same letter written whole) gets them from another map over the same program.
    size_t fontResource(size_t font, quint32 glyph, const QString& text) {
        // Example: glyph 5 for "a" with no maps yet opens map 0 and a new resource. Glyph 5 for
        // "a" again finds map 0. Glyph 5 for "á" clashes in map 0 and opens map 1 with its own
        // resource over the same font.
        FontUse& f = fonts_[font];
        size_t map = 0;
        for (; map < f.maps.size(); ++map) {
            const auto [it, added] = f.maps[map].chars.try_emplace(glyph, text);
            if (added || it->second == text)
                break;
        }
        if (map == f.maps.size()) {
            f.maps.push_back({{{glyph, text}}, resources_.size()});
            resources_.emplace_back(font, map);
        }
        return f.maps[map].resource;
    }

    // A glyph's code in a text string: a placeholder until the font program is cut.
    void putCode(size_t font, quint32 glyph) {
        QByteArray& out = content();
        // Records the page, the offset just past '<', the font and the glyph; putCodes overwrites
        // the zeros at finish. Offsets stay valid because content is only appended to.
        codes_.push_back({pages_.size() - 1, out.size() + 1, font, glyph});
        out += "<0000> ";
    }

    QByteArray image(const QImage& image) {
        // Images are matched by cache key within the document; imageData shares the deflated bytes
        // across documents.
        const qint64 key = image.cacheKey();
        const auto known = std::find_if(images_.begin(), images_.end(),
                                        [&](const auto& im) { return im.first == key; });
        // Taken before emplace_back, so for a new image it is the index of the entry about to be
        // added.
        const auto i = static_cast<size_t>(known - images_.begin());
        if (known == images_.end())
            images_.emplace_back(key, imageData(image));
        return resourceName("/Im", i);
    }

    // A graphics state with these opacities (0..255).
    QByteArray alpha(int fill, int stroke) {
        // fill * 256 + stroke is unique for 0..255 each, and writeStates splits it with / 256 and
        // % 256. Example: fill 128 and stroke 255 give 33023.
        return resourceName("/GS", indexIn(alphas_, fill * 256 + stroke));
    }

    // A colored tiling pattern of a Qt brush style on the device pixel grid.
    QByteArray pattern(Qt::BrushStyle style, const QColor& color, QPointF origin) {
        // The page is part of the key because the pattern's matrix depends on its page's height.
        return resourceName("/P", indexIn(patterns_, Pattern{style, color.rgb(), origin,
                                                             static_cast<int>(pages_.size())}));
    }

    // The document's bytes: the fonts cut for the glyphs drawn, the resources, the pages.
    QByteArray finish();

  private:
    using Programs = std::vector<std::shared_ptr<const pdf::FontProgram>>;
    Programs cutFonts() const;
    void putCodes(const Programs& programs);
    QByteArray writeFonts(Writer& w, const Programs& programs) const;
    void writeFont(Writer& w, size_t i, const pdf::FontProgram& program,
                   std::vector<int>& type0s) const;
    QByteArray writeImages(Writer& w) const;
    QByteArray writeStates(Writer& w) const;
    QByteArray writePatterns(Writer& w) const;
    void writePages(Writer& w, int pageTree, int resources) const;

    struct Page {
        QSizeF sizeMm;
        QByteArray content;
    };
    struct Pattern {
        Qt::BrushStyle style;
        QRgb color;
        QPointF origin; // device pixels
        // Patterns are placed in the page's default space, not in the content's current
        // transformation.
        int page;       // 1-based; patterns sit in the page's default space
        bool operator==(const Pattern& o) const {
            return style == o.style && color == o.color && origin == o.origin && page == o.page;
        }
    };

    int resolution_;
    std::vector<Page> pages_;
    struct CharMap {
        std::map<quint32, QString> chars; // glyph to the characters it stands for
        size_t resource;
    };
    struct FontUse {
        std::shared_ptr<pdf::FontFace> face;
        std::vector<CharMap> maps;
    };
    struct Code {
        size_t page;
        // Points past the '<' that putCode writes.
        qsizetype offset; // of the four hex digits in the page's content
        size_t font;
        quint32 glyph;
    };
    std::vector<FontUse> fonts_;
    // Indexed by resource number: "/F1" is entry 0.
    std::vector<std::pair<size_t, size_t>> resources_; // font and map of each font resource
    std::vector<Code> codes_;
    std::vector<std::pair<qint64, std::shared_ptr<const ImageData>>> images_;
    std::vector<int> alphas_;
    std::vector<Pattern> patterns_;
};

// Object numbers, offsets and the bytes of the file.
class Writer {
  public:
    // Writer writes the header at once; objects follow in the order they are written, not in
    // number order.
    Writer() { out_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"; }
    // Object numbers start at 1. Reserving numbers first lets an object refer to one written
    // later; the offset stays -1 until the object is written.
    int reserve() {
        offsets_.push_back(-1);
        return static_cast<int>(offsets_.size());
    }
    void object(int n, const QByteArray& body) {
        begin(n);
        out_ += body;
        out_ += "\nendobj\n";
    }
    // The data must already be deflated; /Length is its byte count.
    void stream(int n, const QByteArray& dict, const QByteArray& deflated) {
        begin(n);
        out_ += "<<" + dict + " /Filter /FlateDecode /Length " +
                QByteArray::number(deflated.size()) + ">>\nstream\n";
        out_ += deflated;
        out_ += "\nendstream\nendobj\n";
    }
    // The xref has entry 0 as the head of the free list, then one ten-digit offset per object in
    // number order. Each entry is 20 bytes with its blank and newline, and startxref gives the
    // offset of the "xref" keyword.
    QByteArray finish(int root, int info) {
        const qsizetype xref = out_.size();
        out_ += "xref\n0 " + QByteArray::number(static_cast<qulonglong>(offsets_.size() + 1)) +
                "\n0000000000 65535 f \n";
        for (const qint64 offset : offsets_)
            out_ += QByteArray::number(std::max<qint64>(offset, 0)).rightJustified(10, '0') +
                    " 00000 n \n";
        out_ += "trailer\n<</Size " +
                QByteArray::number(static_cast<qulonglong>(offsets_.size() + 1)) + " /Root " +
                QByteArray::number(root) + " 0 R /Info " + QByteArray::number(info) +
                " 0 R>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        // The bytes are moved out, so a Writer finishes once.
        return std::move(out_);
    }

  private:
    void begin(int n) {
        // n - 1 because object numbers start at 1.
        offsets_[static_cast<size_t>(n - 1)] = out_.size();
        out_ += QByteArray::number(n) + " 0 obj\n";
    }
    QByteArray out_;
    std::vector<qint64> offsets_;
};

QByteArray ref(int n) {
    return QByteArray::number(n) + " 0 R";
}

QByteArray Document::finish() {
    // A document with no pages still gets one A4 page.
    if (pages_.empty())
        startPage(QSizeF(210, 297));
    Writer w;
    // Catalog, page tree, info and the shared resources get numbers 1 to 4 up front, so the pages
    // can refer to them.
    const int catalog = w.reserve();
    const int pageTree = w.reserve();
    const int info = w.reserve();
    const int resources = w.reserve();
    // Fonts are cut before the codes are patched, and the codes before writePages deflates the
    // pages' content.
    const Programs programs = cutFonts();
    putCodes(programs);
    const QByteArray fontDict = writeFonts(w, programs);
    const QByteArray imageDict = writeImages(w);
    const QByteArray stateDict = writeStates(w);
    const QByteArray patternDict = writePatterns(w);
    // One resources dictionary serves every page.
    w.object(resources, "<</ProcSet [/PDF /Text /ImageB /ImageC] /Font <<" + fontDict +
                            ">> /XObject <<" + imageDict + ">> /ExtGState <<" + stateDict +
                            ">> /Pattern <<" + patternDict + ">>>>");
    writePages(w, pageTree, resources);
    w.object(catalog, "<</Type /Catalog /Pages " + ref(pageTree) + ">>");
    // The same text string goes into both the Creator and Producer entries; the creation date is
    // UTC, marked with Z.
    const QByteArray creator = textString(QStringLiteral("Pilvonex"));
    w.object(info, "<</Creator " + creator + " /Producer " + creator + " /CreationDate (D:" +
                       QDateTime::currentDateTimeUtc().toString(u"yyyyMMddHHmmss").toLatin1() +
                       "Z)>>");
    return w.finish(catalog, info);
}

// Each font embeds the glyphs this document draws with it, numbered by its program.
Document::Programs Document::cutFonts() const {
    // Each program covers the glyphs of all of a font's maps, sorted and without repeats as
    // program() needs, in the order of fonts_.
    Programs programs;
    for (const FontUse& f : fonts_) {
        std::vector<quint32> glyphs;
        for (const CharMap& map : f.maps)
            for (const auto& [glyph, chars] : map.chars)
                glyphs.push_back(glyph);
        std::sort(glyphs.begin(), glyphs.end());
        glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
        programs.push_back(f.face->program(glyphs));
    }
    return programs;
}

// Each glyph's code in its font's program, over the placeholder that the page's text holds.
void Document::putCodes(const Programs& programs) {
    static const char hexDigits[] = "0123456789ABCDEF";
    for (const Code& c : codes_) {
        // A glyph missing from the program gets code 0.
        const quint16 code = programs[c.font]->code(c.glyph);
        char* at = pages_[c.page].content.data() + c.offset;
        // Four uppercase hex digits, most significant first. Example: code 0x01A3 becomes "01A3".
        for (int k = 0; k < 4; ++k)
            at[k] = hexDigits[(code >> (12 - 4 * k)) & 15];
    }
}

// Every font and its font resources; the entries of the /Font dictionary.
QByteArray Document::writeFonts(Writer& w, const Programs& programs) const {
    // Indexed by resource number, so the /Font entries follow resource order.
    std::vector<int> type0s(resources_.size());
    for (size_t i = 0; i < fonts_.size(); ++i)
        writeFont(w, i, *programs[i], type0s);
    QByteArray dict;
    for (size_t i = 0; i < type0s.size(); ++i)
        dict += resourceName("/F", i) + ' ' + ref(type0s[i]) + ' ';
    return dict;
}

// A font's program with its descriptor, and over it a Type 0 font for each of its character
// maps, whose object numbers go to `type0s` by resource.
void Document::writeFont(Writer& w, size_t i, const pdf::FontProgram& program,
                         std::vector<int>& type0s) const {
    // One CIDFont, descriptor and font file per font, whatever the number of its maps.
    const int cid = w.reserve(), descriptor = w.reserve(), file = w.reserve();
    // Subset tag: six capitals, one set per font of the document.
    QByteArray tag = "PLVX";
    // The two letters come from the font's index. Example: font 0 gets "AA" and font 27 gets "BB";
    // the letters repeat after 676 fonts.
    tag += static_cast<char>('A' + (i / 26) % 26);
    tag += static_cast<char>('A' + i % 26);
    const QByteArray name = '/' + tag + '+' + fonts_[i].face->postscriptName();
    // TrueType uses the Identity CIDToGIDMap because each glyph's number in the cut program is its
    // CID.
    w.object(cid, "<</Type /Font /Subtype " +
                      QByteArray(program.cff ? "/CIDFontType0" : "/CIDFontType2") + " /BaseFont " +
                      name +
                      " /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement "
                      "0>> /FontDescriptor " +
                      ref(descriptor) + (program.cff ? "" : " /CIDToGIDMap /Identity") + " /W " +
                      program.widths + ">>");
    w.object(descriptor, "<</Type /FontDescriptor /FontName " + name + ' ' + program.descriptor +
                             (program.cff ? " /FontFile3 " : " /FontFile2 ") + ref(file) + ">>");
    w.stream(file, program.cff ? "/Subtype /CIDFontType0C" : QByteArray(), program.data);
    // Each map gets its own Type 0 font over the same CIDFont, so only the ToUnicode differs.
    // Glyphs that stand for no characters are left out of the CMap, and codes are sorted because
    // toUnicode needs them ascending.
    for (const CharMap& map : fonts_[i].maps) {
        const int type0 = w.reserve(), toUnicode = w.reserve();
        std::vector<std::pair<quint16, QString>> codes;
        for (const auto& [glyph, chars] : map.chars)
            if (!chars.isEmpty())
                codes.emplace_back(program.code(glyph), chars);
        std::sort(codes.begin(), codes.end());
        w.object(type0, "<</Type /Font /Subtype /Type0 /BaseFont " + name +
                            " /Encoding /Identity-H /DescendantFonts [" + ref(cid) +
                            "] /ToUnicode " + ref(toUnicode) + ">>");
        w.stream(toUnicode, {}, pdf::toUnicode(codes));
        type0s[map.resource] = type0;
    }
}

// The pictures, each with its soft mask where it is not opaque; the /XObject entries.
QByteArray Document::writeImages(Writer& w) const {
    QByteArray dict;
    // The entries are in the order of images_, matching the names image() handed out.
    for (size_t i = 0; i < images_.size(); ++i) {
        const ImageData& im = *images_[i].second;
        const int image = w.reserve();
        const QByteArray size = " /Width " + QByteArray::number(im.width) + " /Height " +
                                QByteArray::number(im.height) + " /BitsPerComponent 8";
        QByteArray mask;
        if (!im.alpha.isEmpty()) {
            // The soft mask is a grey image of the same size that holds the alpha.
            const int smask = w.reserve();
            w.stream(smask, "/Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceGray",
                     im.alpha);
            mask = " /SMask " + ref(smask);
        }
        w.stream(image,
                 "/Type /XObject /Subtype /Image" + size +
                     " /ColorSpace /DeviceRGB /Interpolate "
                     "true" +
                     mask,
                 im.rgb);
        dict += resourceName("/Im", i) + ' ' + ref(image) + ' ';
    }
    return dict;
}

// The graphics states of the opacities drawn; the /ExtGState entries.
QByteArray Document::writeStates(Writer& w) const {
    QByteArray dict;
    for (size_t i = 0; i < alphas_.size(); ++i) {
        const int state = w.reserve();
        // Example: key 33023 gives /ca 0.502 (128 / 255) and /CA 1.
        w.object(state, "<</Type /ExtGState /ca " + number((alphas_[i] / 256) / 255.0) + " /CA " +
                            number((alphas_[i] % 256) / 255.0) + ">>");
        dict += resourceName("/GS", i) + ' ' + ref(state) + ' ';
    }
    return dict;
}

// The brush patterns, each placed on its page's device pixel grid; the /Pattern entries.
QByteArray Document::writePatterns(Writer& w) const {
    QByteArray dict;
    for (size_t i = 0; i < patterns_.size(); ++i) {
        const Pattern& p = patterns_[i];
        // The matrix scales cell units like startPage's transformation and moves them to the brush
        // origin, so the 8 x 8 cells sit on the device pixel grid.
        const QByteArray cell = patternCellContent(p.style, QColor(p.color));
        const double s = 72.0 / resolution_;
        // page is 1-based.
        const double height = pages_[static_cast<size_t>(p.page - 1)].sizeMm.height() * kPtPerMm;
        QByteArray matrix = "[";
        for (double v : {s, 0.0, 0.0, -s, p.origin.x() * s, height - p.origin.y() * s})
            put(matrix, v);
        matrix += ']';
        const int pattern = w.reserve();
        w.stream(pattern,
                 "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 8 8] "
                 "/XStep 8 /YStep 8 /Resources <<>> /Matrix " +
                     matrix,
                 pdf::deflate(cell));
        dict += resourceName("/P", i) + ' ' + ref(pattern) + ' ';
    }
    return dict;
}

// Every page with its content, in the page tree.
void Document::writePages(Writer& w, int pageTree, int resources) const {
    QByteArray kids;
    for (const Page& page : pages_) {
        const int pageObject = w.reserve(), content = w.reserve();
        // Page content is deflated at level 1, the fastest.
        w.stream(content, {}, pdf::deflate(page.content, 1));
        w.object(pageObject, "<</Type /Page /Parent " + ref(pageTree) + " /MediaBox [0 0 " +
                                 number(page.sizeMm.width() * kPtPerMm) + ' ' +
                                 number(page.sizeMm.height() * kPtPerMm) + "] /Resources " +
                                 ref(resources) + " /Contents " + ref(content) + ">>");
        kids += ref(pageObject) + ' ';
    }
    // The page tree is written last, when its kids are known.
    w.object(pageTree, "<</Type /Pages /Kids [" + kids + "] /Count " +
                           QByteArray::number(static_cast<qulonglong>(pages_.size())) + ">>");
}

// ---- the paint engine --------------------------------------------------------------------

class PdfPaintEngine : public QPaintEngine {
  public:
    // These features make QPainter pass transforms, patterns, paths and opacity to the engine
    // instead of converting them first.
    explicit PdfPaintEngine(Document& doc)
        : QPaintEngine(PrimitiveTransform | PatternTransform | PixmapTransform | PatternBrush |
                       PainterPaths | ConstantOpacity | AlphaBlend | Antialiasing),
          doc_(doc) {}

    // No state is kept here between begin and end; everything goes to the Document.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Only the changed parts are taken. A clip region is turned into a path so that both kinds of
    // clip go through updateClip.
    void updateState(const QPaintEngineState& s) override {
        const DirtyFlags flags = s.state();
        if (flags & DirtyTransform)
            transform_ = s.transform();
        if (flags & DirtyPen)
            pen_ = s.pen();
        if (flags & DirtyBrush)
            brush_ = s.brush();
        if (flags & DirtyBrushOrigin)
            brushOrigin_ = s.brushOrigin();
        if (flags & DirtyOpacity)
            opacity_ = s.opacity();
        if (flags & DirtyClipEnabled)
            clipEnabled_ = s.isClipEnabled();
        if (flags & DirtyClipPath)
            updateClip(s.clipPath(), s.clipOperation());
        if (flags & DirtyClipRegion) {
            QPainterPath path;
            path.addRegion(s.clipRegion());
            updateClip(path, s.clipOperation());
        }
    }

    void drawPath(const QPainterPath& path) override { paint(path, true); }

    // Polylines are stroked only; other modes are closed and filled with the chosen fill rule.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        if (count < 2)
            return;
        QPainterPath path;
        path.moveTo(points[0]);
        for (int i = 1; i < count; ++i)
            path.lineTo(points[i]);
        if (mode != PolylineMode)
            path.closeSubpath();
        path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
        paint(path, mode != PolylineMode);
    }

    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }

    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr,
                   Qt::ImageConversionFlags) override {
        if (image.isNull() || r.isEmpty())
            return;
        // The whole image is passed as it is, which keeps its cache key so repeated drawing reuses
        // one image; a copied part gets its own key.
        const QImage part =
            sr.toAlignedRect() == image.rect() ? image : image.copy(sr.toAlignedRect());
        const QByteArray name = doc_.image(part);
        QByteArray& out = doc_.content();
        out += "q\n";
        putClip(out);
        putTransform(out, transform_);
        // Images get no alpha of their own here, only the painter's opacity.
        putOpacity(out, 1.0, 1.0);
        // The image fills the unit square, scaled to r with y flipped. Example: r at (10, 20), 100
        // x 50, gives "100 0 0 -50 10 70 cm", putting the image's top row at device y 20.
        for (double v : {r.width(), 0.0, 0.0, -r.height(), r.left(), r.bottom()})
            put(out, v);
        out += "cm\n" + name + " Do\nQ\n";
    }

    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        const QString text = item.text();
        if (text.isEmpty() || pen_.style() == Qt::NoPen)
            return;
        const auto shaped =
            shapedText(text, item.font(), item.renderFlags() & QTextItem::RightToLeft);
        // Justified lines come wider: the rest goes to the blanks, as the layout gave it.
        const qsizetype spaces = text.trimmed().count(QLatin1Char(' '));
        const double extra =
            spaces > 0 ? (item.width() - shaped->naturalWidth) / static_cast<double>(spaces) : 0;
        // p is on the baseline, so subtracting the line's x and ascent gives the origin that run
        // positions are measured from.
        const QPointF origin = p - QPointF(shaped->x, shaped->ascent);

        QByteArray& out = doc_.content();
        out += "q\n";
        putClip(out);
        putTransform(out, transform_);
        const QColor color = penColor();
        // Text is filled in the pen's colour, and the pen's alpha becomes the fill opacity.
        putOpacity(out, color.alphaF(), 1.0);
        putColor(out, color, "rg");
        out += "BT\n";
        for (const ShapedRun& run : shaped->runs)
            putRun(out, run, origin, extra > 0.01 ? extra : 0);
        out += "ET\nQ\n";
    }

  private:
    QColor penColor() const {
        // A solid pen brush gives its colour; any other brush falls back to the pen's colour.
        return pen_.brush().style() == Qt::SolidPattern ? pen_.brush().color() : pen_.color();
    }

    void updateClip(const QPainterPath& logical, Qt::ClipOperation op) {
        // The clip is mapped to device space when set, so later transforms do not move it.
        const QPainterPath path = transform_.map(logical);
        if (op == Qt::NoClip) {
            clipEnabled_ = false;
            clips_.clear();
        } else if (op == Qt::ReplaceClip) {
            clipEnabled_ = true;
            // NoClip clears the stack and ReplaceClip restarts it; any other operation adds a
            // path, and each path written narrows the clip further.
            clips_ = {path};
        } else {
            clipEnabled_ = true;
            clips_.push_back(path);
        }
    }

    // Called before putTransform, so clips are written in device space.
    void putClip(QByteArray& out) const {
        if (!clipEnabled_)
            return;
        for (const QPainterPath& clip : clips_) {
            if (!putPath(out, clip)) {
                // An empty clip path gets a degenerate subpath, so clipping to it leaves nothing
                // to draw.
                out += "0 0 m h\n"; // nothing left to draw in
            }
            out += clip.fillRule() == Qt::WindingFill ? "W n\n" : "W* n\n";
        }
    }

    void putOpacity(QByteArray& out, double fill, double stroke) {
        // Both opacities are multiplied by the painter's opacity and rounded to 0..255. Example:
        // fill 0.5 at opacity 1 gives 128. When both are 255 no graphics state is used.
        const int f = static_cast<int>(std::lround(std::clamp(fill * opacity_, 0.0, 1.0) * 255));
        const int s = static_cast<int>(std::lround(std::clamp(stroke * opacity_, 0.0, 1.0) * 255));
        if (f != 255 || s != 255)
            out += doc_.alpha(f, s) + " gs\n";
    }

    // Fills with the brush, then strokes with the pen.
    void paint(const QPainterPath& path, bool fill) {
        // Fill and stroke each get their own q/Q block, so each has its own state and
        // transformation.
        const bool filled = fill && brush_.style() != Qt::NoBrush;
        const bool stroked = pen_.style() != Qt::NoPen && pen_.brush().style() != Qt::NoBrush;
        if (!filled && !stroked)
            return;
        QByteArray& out = doc_.content();
        if (filled) {
            out += "q\n";
            putClip(out);
            const Qt::BrushStyle style = brush_.style();
            // Dense1Pattern to DiagCrossPattern are the patterns; gradients and textures fall to
            // the solid branch and use the brush's colour.
            const bool pattern = style >= Qt::Dense1Pattern && style <= Qt::DiagCrossPattern;
            if (pattern) {
                putOpacity(out, brush_.color().alphaF(), 1.0);
                out +=
                    "/Pattern cs " +
                    doc_.pattern(style, brush_.color(),
                                 transform_.map(brushOrigin_) + brush_.transform().map(QPointF())) +
                    " scn\n";
            } else {
                putOpacity(out, brush_.color().alphaF(), 1.0);
                putColor(out, brush_.color(), "rg");
            }
            // Written after the clip and colour, which are in device space, so it applies only to
            // the path.
            putTransform(out, transform_);
            // A path with nothing to paint is ended with "n".
            if (putPath(out, path))
                out += path.fillRule() == Qt::WindingFill ? "f\n" : "f*\n";
            else
                out += "n\n";
            out += "Q\n";
        }
        if (stroked)
            stroke(out, path);
    }

    void stroke(QByteArray& out, const QPainterPath& path) {
        // A cosmetic pen keeps its width in device pixels: its path is mapped to device space
        // instead of the transform going into the matrix.
        const bool cosmetic = pen_.isCosmetic();
        // Width 0 is drawn as 1.
        const double width = pen_.widthF() > 0 ? pen_.widthF() : 1.0;
        out += "q\n";
        putClip(out);
        const QColor color = penColor();
        putOpacity(out, 1.0, color.alphaF());
        putColor(out, color, "RG");
        if (!cosmetic)
            putTransform(out, transform_);
        put(out, width);
        out += "w\n";
        out += pen_.capStyle() == Qt::SquareCap  ? "2 J\n"
               : pen_.capStyle() == Qt::RoundCap ? "1 J\n"
                                                 : "0 J\n";
        if (pen_.joinStyle() == Qt::RoundJoin) {
            out += "1 j\n";
        } else if (pen_.joinStyle() == Qt::BevelJoin) {
            out += "2 j\n";
        } else {
            out += "0 j\n";
            // Kept at least 1.
            put(out, std::max(1.0, 2 * pen_.miterLimit()));
            out += "M\n";
        }
        if (pen_.style() != Qt::SolidLine) {
            out += '[';
            // Qt gives dashes in pen widths and PDF in user space, so each is scaled by the width.
            // Example: DashLine [4 2] at width 2 gives [8 4].
            for (const double d : pen_.dashPattern())
                put(out, d * width);
            out += "] ";
            put(out, pen_.dashOffset() * width);
            out += "d\n";
        }
        if (putPath(out, cosmetic ? transform_.map(path) : path))
            out += "S\n";
        else
            out += "n\n";
        out += "Q\n";
    }

    // One run: its glyphs, placed where the layout put each one.
    void putRun(QByteArray& out, const ShapedRun& run, QPointF origin, double extraPerSpace) {
        if (!run.face || run.glyphs.empty())
            return;
        const double size = run.size;
        const size_t font = doc_.font(run.face);
        size_t current = SIZE_MAX;
        double shift = 0;
        bool open = false;
        double expectedX = 0, lineY = 0;
        for (size_t i = 0; i < run.glyphs.size(); ++i) {
            // A glyph that needs a different character map changes the resource in mid-run; the
            // open TJ is closed and Tf is issued again, which also forces a new Tm.
            const size_t resource = doc_.fontResource(font, run.glyphs[i], run.texts[i]);
            if (resource != current) {
                if (open)
                    out += "] TJ\n";
                open = false;
                out += resourceName("/F", resource) + ' ';
                put(out, size);
                out += "Tf\n";
                current = resource;
            }
            const QPointF at =
                origin + run.positions[static_cast<qsizetype>(i)] + QPointF(shift, 0);
            if (!open || std::abs(at.y() - lineY) > 1e-6) {
                if (open)
                    out += "] TJ\n";
                out += "1 0 0 -1 ";
                put(out, at.x());
                put(out, at.y());
                out += "Tm [";
                open = true;
                lineY = at.y();
            } else {
                // TJ moves the pen left by number / 1000 * size. Example: size 20, expected x 100
                // and actual 101 give -50, which moves it right by 1 px. Gaps below 0.001 are not
                // written.
                const double adjust = (expectedX - at.x()) * 1000 / size;
                if (std::abs(adjust) >= 0.001)
                    put(out, adjust);
            }
            doc_.putCode(font, run.glyphs[i]);
            // Where the face's advance would leave the pen.
            expectedX = at.x() + run.advances[i] * size / 1000;
            // Every glyph after a blank shifts by the extra space, so the shift adds up across the
            // line.
            if (extraPerSpace > 0 && run.spaces[i])
                shift += extraPerSpace;
        }
        if (open)
            out += "] TJ\n";
    }

    Document& doc_;
    QTransform transform_;
    QPen pen_;
    QBrush brush_;
    QPointF brushOrigin_;
    double opacity_ = 1.0;
    bool clipEnabled_ = false;
    // Stacked clip paths, all narrowing the drawing area.
    std::vector<QPainterPath> clips_; // device space
};

// Metrics come from the current page's size on every call, so each page started gets its own size.
// Example: A4 width at 300 dpi is 210 / 25.4 * 300 = 2480.3, so 2480.
class Device : public QPaintDevice {
  public:
    explicit Device(Document& doc) : doc_(doc), engine_(doc) {}
    QPaintEngine* paintEngine() const override { return &engine_; }

  protected:
    int metric(PaintDeviceMetric m) const override {
        const QSizeF mm = doc_.pageSizeMm();
        const int dpi = doc_.resolution();
        switch (m) {
        case PdmWidth:
            return static_cast<int>(std::lround(mm.width() / 25.4 * dpi));
        case PdmHeight:
            return static_cast<int>(std::lround(mm.height() / 25.4 * dpi));
        case PdmWidthMM:
            return static_cast<int>(std::lround(mm.width()));
        case PdmHeightMM:
            return static_cast<int>(std::lround(mm.height()));
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dpi;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

  private:
    Document& doc_;
    // Mutable because paintEngine() is const and returns a non-const pointer.
    mutable PdfPaintEngine engine_;
};

} // namespace

QByteArray pdfDocument(const PageSource& pages, int resolution) {
    // Resolution is clamped to 72..2400 dpi.
    Document doc(std::clamp(resolution, 72, 2400));
    Device device(doc);
    // The first page is started before begin, so the device's metrics are those of page 0; if
    // begin fails, the result is a document with that one empty page.
    doc.startPage(pages.pageSizeMm(0));
    QPainter painter;
    if (!painter.begin(&device))
        return doc.finish();
    for (int i = 0; i < pages.pageCount(); ++i) {
        // One painter draws every page; startPage switches where the content goes.
        if (i > 0)
            doc.startPage(pages.pageSizeMm(i));
        pages.renderPage(i, painter, doc.resolution());
    }
    painter.end();
    return doc.finish();
}

} // namespace report
