/*
 * Encodes a BarcodeRequest with zint into an EncodedBarcode made of foreground rectangles in
 * module units. For 1-D codes, heights are normalised to 0..1 so that the caller sets the height.
 * Codes with a wide-to-narrow ratio are then redrawn to the requested ratio, and the
 * human-readable text is taken from zint. On any failure, only error is set and ok stays false.
 * zintEncoder hands out one shared encoder.
 */
#include "platform/report/barcode_encoder.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace report {
namespace {

// Redraws zint's elements with the wide ones `ratio` narrow ones wide. Narrow elements stay one
// module; elements between narrow and wide (Pharmacode's spaces) keep their width; wider ones
// (Matrix 2 of 5's start and stop bars) keep their proportion to the wide ones. The quiet zones
// and bearer box around the bars keep theirs.
void applyWideBarRatio(EncodedBarcode& out, double zintWide, double ratio, bool boxed) {
    // Collects the element boundaries. Bars spanning the full width (bearers) and, when boxed, the
    // box's side bars are left out, so they never count as elements.
    constexpr double eps = 1e-6;
    std::vector<double> edges;
    for (const QRectF& r : out.bars) {
        const bool bearer = r.width() >= out.width - eps;
        const bool side = boxed && (r.left() < eps || r.right() > out.width - eps);
        if (!bearer && !side) {
            edges.push_back(r.left());
            edges.push_back(r.right());
        }
    }
    // With fewer than two edges there is no element to measure.
    if (edges.size() < 2)
        return;
    std::sort(edges.begin(), edges.end());
    // Edges closer than eps are merged, so a bar's right edge and the next bar's left edge form
    // one boundary between two elements.
    edges.erase(std::unique(edges.begin(), edges.end(),
                            [](double a, double b) { return std::abs(a - b) < eps; }),
                edges.end());
    // Example with zintWide 3 and ratio 2.5: a one-module element stays 1, a three-module wide
    // element becomes 2.5, a six-module start bar becomes 5, and a two-module element stays 2.
    const auto element = [&](double w) {
        if (std::abs(w - 1) < eps)
            return 1.0;
        if (w > zintWide - eps)
            return w * ratio / zintWide;
        return w;
    };
    // Each new edge is the previous new edge plus the resized width of the element between them,
    // starting at the first edge, which does not move.
    std::vector<double> moved(edges.size());
    moved[0] = edges[0];
    for (size_t i = 1; i < edges.size(); ++i)
        moved[i] = moved[i - 1] + element(edges[i] - edges[i - 1]);
    // Anything right of the last edge, such as a right quiet zone or side bar, moves by the total
    // growth. Anything left of the first edge stays where it is.
    const double shift = moved.back() - edges.back();
    const auto map = [&](double x) {
        if (x <= edges.front() + eps)
            return x;
        if (x >= edges.back() - eps)
            return x + shift;
        // x lies strictly inside the edges here, so lower_bound finds an edge with index at least
        // 1. A point between two edges is placed proportionally between their new positions.
        const auto it = std::lower_bound(edges.begin(), edges.end(), x - eps);
        const size_t i = static_cast<size_t>(it - edges.begin());
        if (std::abs(edges[i] - x) < eps)
            return moved[i];
        const double t = (x - edges[i - 1]) / (edges[i] - edges[i - 1]);
        return moved[i - 1] + t * (moved[i] - moved[i - 1]);
    };
    for (QRectF& r : out.bars) {
        const double left = map(r.left());
        const double right = map(r.right());
        r.setLeft(left);
        r.setRight(right);
    }
    // The symbol's width grows or shrinks by the same amount as its last edge.
    out.width += shift;
}

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

class ZintEncoder : public BarcodeEncoder {
  public:
    EncodedBarcode encode(const BarcodeRequest& r) const override {
        EncodedBarcode out;
        // Empty data is refused before a zint symbol is created.
        if (r.data.isEmpty()) {
            out.error = QStringLiteral("no data");
            return out;
        }
        std::unique_ptr<zint_symbol, SymbolDeleter> sym(ZBarcode_Create());
        if (!sym) {
            out.error = QStringLiteral("out of memory");
            return out;
        }
        const SymbologyInfo& info = symbologyInfo(r.symbology);
        zint_symbol* s = sym.get();
        // The check-digit variant is used only when the request says the data already ends in its
        // check digit and the row names such a variant. Otherwise the plain symbology is used.
        s->symbology =
            r.hasCheckDigit && info.zintWithCheckDigit ? info.zintWithCheckDigit : info.zint;
        s->show_hrt = 0;
        // The engine adds no quiet zone; ITF-14 keeps the one inside its bearer box.
        if (!info.quietZone)
            s->output_options |= BARCODE_NO_QUIET_ZONES;
        s->guard_descent = 0;
        s->scale = 0.5f; // one vector unit per module
        s->input_mode = UNICODE_MODE;
        // GS1 data is read by its application identifiers. GS1NOCHECK_MODE skips zint's validation
        // of their contents, and parentheses are accepted as identifier brackets when the request
        // asks for them.
        if (s->symbology == BARCODE_GS1_128)
            s->input_mode = GS1_MODE | GS1NOCHECK_MODE | (r.gs1Parentheses ? GS1PARENS_MODE : 0);
        // Asks zint for the symbology's optional check digit.
        if (r.addCheckDigit)
            s->option_2 = 1;
        // The error level is applied only to QR codes; every other symbology keeps zint's default.
        if (s->symbology == BARCODE_QRCODE && r.errorLevel > 0)
            s->option_1 = r.errorLevel;
        const QByteArray data = r.data.toUtf8();
        int rc = ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.constData()),
                                 static_cast<int>(data.size()));
        // Return codes below ZINT_ERROR are warnings, and encoding goes on.
        if (rc >= ZINT_ERROR) {
            out.error = QString::fromUtf8(s->errtxt);
            return out;
        }
        rc = ZBarcode_Buffer_Vector(s, 0);
        // A vector with no extent counts as a failure, even without an error code.
        if (rc >= ZINT_ERROR || !s->vector || s->vector->width <= 0 || s->vector->height <= 0) {
            out.error = QString::fromUtf8(s->errtxt);
            return out;
        }
        const zint_vector& v = *s->vector;
        out.matrix = info.matrix;
        out.width = v.width;
        // 1-D bars are divided by the vector's height, so they span 0..1 vertically. 2-D modules
        // keep zint's coordinates.
        out.height = out.matrix ? v.height : 1;
        for (const zint_vector_rect* rect = v.rectangles; rect; rect = rect->next) {
            if (rect->colour > 0 && rect->colour != 7)
                continue; // only foreground (and black) modules
            if (out.matrix)
                out.bars.emplace_back(rect->x, rect->y, rect->width, rect->height);
            else
                out.bars.emplace_back(rect->x, rect->y / v.height, rect->width,
                                      rect->height / v.height);
        }
        // Redrawing needs both a ratio in the table row and a positive ratio in the request. Codes
        // without either keep zint's widths.
        if (info.zintWide > 0 && r.wideBarRatio > 0)
            applyWideBarRatio(out, info.zintWide, r.wideBarRatio,
                              s->output_options & (BARCODE_BOX | BARCODE_BIND));
        out.text = QString::fromUtf8(reinterpret_cast<const char*>(s->text));
        // The first and last characters are dropped, so a text such as "*ABC*" becomes "ABC".
        // Texts shorter than two characters are kept whole.
        if (info.textWithoutGuards && out.text.size() >= 2)
            out.text = out.text.mid(1, out.text.size() - 2);
        out.ok = true;
        return out;
    }
};

} // namespace

// A function-local static: it is created once on the first call, and that initialisation is
// thread-safe.
const BarcodeEncoder& zintEncoder() {
    static const ZintEncoder encoder;
    return encoder;
}

} // namespace report
