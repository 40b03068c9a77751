#include "platform/report/barcode_encoder.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace report {
namespace {

int zintSymbology(Symbology s) {
    switch (s) {
    case Symbology::Ean13:
    case Symbology::Ean8:
    case Symbology::UpcSupp2:
    case Symbology::UpcSupp5:
        return BARCODE_EANX;
    case Symbology::UpcA:
        return BARCODE_UPCA;
    case Symbology::UpcE:
        return BARCODE_UPCE;
    case Symbology::Code128:
        return BARCODE_CODE128;
    case Symbology::Code128B:
        return BARCODE_CODE128B;
    case Symbology::Gs1_128:
        return BARCODE_GS1_128;
    case Symbology::Code39:
        return BARCODE_CODE39;
    case Symbology::Code39Extended:
        return BARCODE_EXCODE39;
    case Symbology::Code93:
        return BARCODE_CODE93;
    case Symbology::Interleaved2of5:
        return BARCODE_C25INTER;
    case Symbology::Industrial2of5:
        return BARCODE_C25IND;
    case Symbology::Matrix2of5:
        return BARCODE_C25STANDARD;
    case Symbology::Itf14:
        return BARCODE_ITF14;
    case Symbology::Codabar:
        return BARCODE_CODABAR;
    case Symbology::Msi:
        return BARCODE_MSI_PLESSEY;
    case Symbology::PostNet:
        return BARCODE_POSTNET;
    case Symbology::Code11:
        return BARCODE_CODE11;
    case Symbology::Plessey:
        return BARCODE_PLESSEY;
    case Symbology::Pharmacode:
        return BARCODE_PHARMA;
    case Symbology::UspsIntelligentMail:
        return BARCODE_USPS_IMAIL;
    case Symbology::DeutschePostIdentcode:
        return BARCODE_DPIDENT;
    case Symbology::DeutschePostLeitcode:
        return BARCODE_DPLEIT;
    case Symbology::Qr:
        return BARCODE_QRCODE;
    case Symbology::DataMatrix:
        return BARCODE_DATAMATRIX;
    case Symbology::Pdf417:
        return BARCODE_PDF417;
    case Symbology::Aztec:
        return BARCODE_AZTEC;
    case Symbology::MaxiCode:
        return BARCODE_MAXICODE;
    }
    return BARCODE_CODE39;
}

bool isMatrix(Symbology s) {
    switch (s) {
    case Symbology::Qr:
    case Symbology::DataMatrix:
    case Symbology::Pdf417:
    case Symbology::Aztec:
    case Symbology::MaxiCode:
        return true;
    default:
        return false;
    }
}

// zint's wide element, in narrow ones, for the codes made of narrow and wide elements; 0 for
// the others.
double zintWideElement(Symbology s) {
    switch (s) {
    case Symbology::Interleaved2of5:
    case Symbology::Industrial2of5:
    case Symbology::Matrix2of5:
    case Symbology::Itf14:
    case Symbology::Plessey:
    case Symbology::Pharmacode:
    case Symbology::DeutschePostIdentcode:
    case Symbology::DeutschePostLeitcode:
        return 3;
    case Symbology::Code39:
    case Symbology::Code39Extended:
    case Symbology::Codabar:
    case Symbology::Msi:
    case Symbology::Code11:
        return 2;
    default:
        return 0;
    }
}

// Redraws zint's elements with the wide ones `ratio` narrow ones wide. Narrow elements stay one
// module; elements between narrow and wide (Pharmacode's spaces) keep their width; wider ones
// (Matrix 2 of 5's start and stop bars) keep their proportion to the wide ones. The quiet zones
// and bearer box around the bars keep theirs.
void applyWideBarRatio(EncodedBarcode& out, double zintWide, double ratio, bool boxed) {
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
    if (edges.size() < 2)
        return;
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end(),
                            [](double a, double b) { return std::abs(a - b) < eps; }),
                edges.end());
    const auto element = [&](double w) {
        if (std::abs(w - 1) < eps)
            return 1.0;
        if (w > zintWide - eps)
            return w * ratio / zintWide;
        return w;
    };
    std::vector<double> moved(edges.size());
    moved[0] = edges[0];
    for (size_t i = 1; i < edges.size(); ++i)
        moved[i] = moved[i - 1] + element(edges[i] - edges[i - 1]);
    const double shift = moved.back() - edges.back();
    const auto map = [&](double x) {
        if (x <= edges.front() + eps)
            return x;
        if (x >= edges.back() - eps)
            return x + shift;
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
    out.width += shift;
}

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

class ZintEncoder : public BarcodeEncoder {
  public:
    EncodedBarcode encode(const BarcodeRequest& r) const override {
        EncodedBarcode out;
        if (r.data.isEmpty()) {
            out.error = QStringLiteral("no data");
            return out;
        }
        std::unique_ptr<zint_symbol, SymbolDeleter> sym(ZBarcode_Create());
        if (!sym) {
            out.error = QStringLiteral("out of memory");
            return out;
        }
        zint_symbol* s = sym.get();
        s->symbology = zintSymbology(r.symbology);
        if (r.hasCheckDigit && s->symbology == BARCODE_EANX)
            s->symbology = BARCODE_EANX_CHK;
        s->show_hrt = 0;
        // The engine adds no quiet zone; ITF-14 keeps the one inside its bearer box.
        if (r.symbology != Symbology::Itf14)
            s->output_options |= BARCODE_NO_QUIET_ZONES;
        s->guard_descent = 0;
        s->scale = 0.5f; // one vector unit per module
        s->input_mode = UNICODE_MODE;
        if (r.symbology == Symbology::Gs1_128)
            s->input_mode = GS1_MODE | GS1NOCHECK_MODE | (r.gs1Parentheses ? GS1PARENS_MODE : 0);
        if (r.addCheckDigit)
            s->option_2 = 1;
        if (r.symbology == Symbology::Qr && r.errorLevel > 0)
            s->option_1 = r.errorLevel;
        const QByteArray data = r.data.toUtf8();
        int rc = ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.constData()),
                                 static_cast<int>(data.size()));
        if (rc >= ZINT_ERROR) {
            out.error = QString::fromUtf8(s->errtxt);
            return out;
        }
        rc = ZBarcode_Buffer_Vector(s, 0);
        if (rc >= ZINT_ERROR || !s->vector || s->vector->width <= 0 || s->vector->height <= 0) {
            out.error = QString::fromUtf8(s->errtxt);
            return out;
        }
        const zint_vector& v = *s->vector;
        out.matrix = isMatrix(r.symbology);
        out.width = v.width;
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
        if (const double wide = zintWideElement(r.symbology); wide > 0 && r.wideBarRatio > 0)
            applyWideBarRatio(out, wide, r.wideBarRatio,
                              s->output_options & (BARCODE_BOX | BARCODE_BIND));
        out.text = QString::fromUtf8(reinterpret_cast<const char*>(s->text));
        if (r.symbology == Symbology::Code39 || r.symbology == Symbology::Code39Extended ||
            r.symbology == Symbology::Codabar) {
            // Shown without start and stop characters.
            if (out.text.size() >= 2)
                out.text = out.text.mid(1, out.text.size() - 2);
        }
        out.ok = true;
        return out;
    }
};

} // namespace

const BarcodeEncoder& zintEncoder() {
    static const ZintEncoder encoder;
    return encoder;
}

} // namespace report
