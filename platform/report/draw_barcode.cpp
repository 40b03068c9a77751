/*
 * Draws a barcode object. barcode fills the box, builds a request with barcodeRequest and has the
 * encoder produce dark modules. It then turns the painter by the object's rotation and draws a
 * linear code, a matrix code or, when encoding fails, a notice with the data, and draws the frame
 * last. Linear codes are scaled so the symbology's margins fit beside the bars. EAN-13, EAN-8 and
 * UPC-A spread their digits in groups under the bars, with guard bars reaching into the text line.
 */
#include "platform/report/draw.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <cmath>
#include <optional>

namespace report::draw {
namespace {

struct Span {
    // Positions in modules from the first bar; the left margin lies at negative values and the
    // right margin past the code.
    double from; // modules from the first bar
    double to;
};

// Where EAN/UPC digits go under the bars, and which bars reach down between them.
struct RetailLayout {
    int digits = 0;
    std::vector<Span> guards;
    // Digit groups: first digit index, count, span (modules; negative: in the left margin).
    struct Group {
        int first;
        int count;
        Span span;
    };
    std::vector<Group> groups;
};

// Each layout is fixed per symbology. For EAN-13 the guards span modules 0-3, 45-50 and 92-95; the
// first digit goes in the left margin and the other twelve in two groups of six. Other symbologies
// get no layout and are drawn with one centred text line.
std::optional<RetailLayout> retailLayout(Symbology s, const ModuleMargins& m) {
    RetailLayout l;
    switch (s) {
    case Symbology::Ean13:
        l.digits = 13;
        l.guards = {{0, 3}, {45, 50}, {92, 95}};
        l.groups = {{0, 1, {-double(m.left), 0}}, {1, 6, {3, 45}}, {7, 6, {50, 92}}};
        return l;
    case Symbology::Ean8:
        l.digits = 8;
        l.guards = {{0, 3}, {31, 36}, {64, 67}};
        l.groups = {{0, 4, {3, 31}}, {4, 4, {36, 64}}};
        return l;
    case Symbology::UpcA:
        l.digits = 12;
        l.guards = {{0, 10}, {45, 50}, {85, 95}};
        l.groups = {{0, 1, {-double(m.left), 0}},
                    {1, 5, {10, 45}},
                    {6, 5, {50, 85}},
                    {11, 1, {95, 95.0 + m.right}}};
        return l;
    default:
        return std::nullopt;
    }
}

// A bar counts as a guard bar when it lies wholly inside a guard span, with 0.01 module of slack.
bool inGuard(const RetailLayout& l, const QRectF& bar) {
    for (const Span& g : l.guards)
        if (bar.left() >= g.from - 0.01 && bar.right() <= g.to + 0.01)
            return true;
    return false;
}

void drawSpread(QPainter& p, const QString& digits, double left, double width, double baseline,
                const QFontMetricsF& fm) {
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        const QString ch = digits.mid(i, 1);
        // Each digit is centred in an equal share of the span, so four digits over 28 modules have
        // centres at 3.5, 10.5, 17.5 and 24.5 modules from the span's left.
        const double cx = left + (i + 0.5) * width / n;
        p.drawText(QPointF(cx - fm.horizontalAdvance(ch) / 2, baseline), ch);
    }
}

void drawLinear(QPainter& p, const BarcodeView& b, const QRectF& box, const EncodedBarcode& enc,
                Symbology symbology) {
    const ModuleMargins margins = symbologyInfo(symbology).margins;
    const double modules = enc.width + margins.left + margins.right;
    // With autoSize the zoom is the module width in px; otherwise the box width is shared among
    // all modules, margins included. Alignment applies only with autoSize.
    const double module = b.autoSize ? b.zoom : box.width() / modules;
    if (module <= 0 || modules <= 0)
        return;
    const double codeWidth = modules * module;
    double x0 = box.left();
    if (b.autoSize && b.hAlign == HAlign::Right)
        x0 = box.right() - codeWidth;
    else if (b.autoSize && b.hAlign == HAlign::Center)
        x0 = box.center().x() - codeWidth / 2;
    const double barsLeft = x0 + margins.left * module;

    const QFont font = qtFont(b.font);
    const QFontMetricsF fm(font);
    const bool showText = b.showText && !enc.text.isEmpty();
    const double textHeight = showText ? fm.ascent() + fm.descent() : 0;
    // The text line takes one font height at the bottom, and the bars keep at least 1 px.
    const double barsHeight = std::max(box.height() - textHeight, 1.0);
    const auto layout = retailLayout(symbology, margins);
    // Grouped retail text is used only when the text has exactly the layout's digit count;
    // otherwise one centred line is drawn.
    const bool retail = showText && layout && enc.text.size() == layout->digits;

    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const QRectF& bar : enc.bars) {
        // Bar heights are fractions of the bar area; guard bars of a retail code reach half the
        // text height further down, between the digit groups.
        double h = bar.height() * barsHeight;
        if (retail && inGuard(*layout, bar))
            h += textHeight / 2;
        path.addRect(QRectF(barsLeft + bar.x() * module, box.top() + bar.y() * barsHeight,
                            bar.width() * module, h));
    }
    p.save();
    // Antialiasing is off so bar edges stay sharp, and winding fill keeps touching or overlapping
    // rectangles solid.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(path, b.barColor);
    p.restore();

    if (!showText)
        return;
    p.setFont(font);
    p.setPen(b.font.color);
    const double baseline = box.top() + barsHeight + fm.ascent();
    if (retail) {
        for (const auto& g : layout->groups)
            drawSpread(p, enc.text.mid(g.first, g.count), barsLeft + g.span.from * module,
                       (g.span.to - g.span.from) * module, baseline, fm);
        return;
    }
    const double w = fm.horizontalAdvance(enc.text);
    // The line is centred on the bars, not on the margins.
    p.drawText(QPointF(barsLeft + enc.width * module / 2 - w / 2, baseline), enc.text);
}

void drawMatrix(QPainter& p, const BarcodeView& b, const QRectF& box, const EncodedBarcode& enc) {
    // With autoSize the module is pixelSize times zoom. Otherwise it is the largest square module
    // that fits both sides of the box. Alignment applies in both cases.
    double module = b.autoSize ? b.pixelSize * b.zoom : box.width() / enc.width;
    if (!b.autoSize)
        module = std::min(module, box.height() / enc.height);
    if (module <= 0)
        return;
    double x0 = box.left();
    if (b.hAlign == HAlign::Right)
        x0 = box.right() - enc.width * module;
    else if (b.hAlign == HAlign::Center)
        x0 = box.center().x() - enc.width * module / 2;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const QRectF& m : enc.bars)
        path.addRect(QRectF(x0 + m.x() * module, box.top() + m.y() * module, m.width() * module,
                            m.height() * module));
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(path, b.barColor);
    p.restore();
}

// Data that the symbology refuses: in place of the bars, one line saying so with the data,
// as large as the area allows, so that nobody takes the blank space for a good code.
void refusedData(QPainter& p, const BarcodeView& b, const QRectF& box, const QString& data) {
    // Long data is cut to 39 characters plus an ellipsis, so the line stays within kMaxShown.
    constexpr int kMaxShown = 40;
    QString shown = data.simplified();
    if (shown.size() > kMaxShown)
        shown = shown.left(kMaxShown - 1) + QChar(0x2026);
    const QString text = QStringLiteral("Geçersiz barkod: ") + shown;

    QFont font = qtFont(b.font);
    constexpr int kProbe = 100;
    // The size is first estimated from a 100 px probe scaled to fit both width and height, then
    // lowered one pixel at a time until the text fits, with 1 px as the floor. Example: a probe
    // 800 px wide in a 200 px box starts at 25 px.
    font.setPixelSize(kProbe);
    const QFontMetricsF probe(font);
    const double scale =
        std::min(box.width() / probe.horizontalAdvance(text), box.height() / probe.height());
    int size = static_cast<int>(kProbe * scale);
    for (; size > 1; --size) {
        font.setPixelSize(size);
        const QFontMetricsF fm(font);
        if (fm.horizontalAdvance(text) <= box.width() && fm.height() <= box.height())
            break;
    }
    font.setPixelSize(std::max(size, 1));
    // The clip keeps text that is still too large at 1 px inside the box; the caller's save and
    // restore undo the clip.
    p.setClipRect(box, Qt::IntersectClip);
    p.setFont(font);
    p.setPen(b.barColor);
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
}

} // namespace

void barcode(QPainter& p, const BarcodeView& b, const QRectF& rect, const QString& data,
             const BarcodeEncoder& encoder) {
    const QRectF r = rect.normalized();
    fill(p, r, b.fill);
    // No data draws nothing; 1-D codes drop the blanks around their data.
    const bool noData = b.type == ViewType::Barcode2D ? data.isEmpty() : data.trimmed().isEmpty();
    // Unknown types, empty data and zero-sized boxes draw only the fill and the frame.
    if (b.knownType && !noData && r.width() > 0 && r.height() > 0) {
        const BarcodeRequest request = barcodeRequest(b, data);
        const EncodedBarcode enc = encoder.encode(request);
        p.save();
        // Drawing happens in the turned coordinates; restore undoes the rotation, so the frame
        // goes on the unturned rectangle.
        const QRectF box = turnedBox(p, r, b.rotation);
        if (!enc.ok || enc.width <= 0 || enc.height <= 0)
            refusedData(p, b, box, data);
        else if (enc.matrix)
            drawMatrix(p, b, box, enc);
        else
            drawLinear(p, b, box, enc, request.symbology);
        p.restore();
    }
    frame(p, r, b.frame);
}

} // namespace report::draw
