#pragma once
#include "platform/report/template.h"

#include <QRectF>
#include <QString>
#include <vector>

namespace report {

// What to encode, after the template's data rules are applied.
struct BarcodeRequest {
    Symbology symbology = Symbology::Code39;
    QString data;
    bool addCheckDigit = false;  // Code 39, Interleaved 2 of 5
    bool hasCheckDigit = false;  // EAN data that ends in its check digit
    bool gs1Parentheses = false; // "(01)…" application identifiers
    int errorLevel = 0;          // 2-D: 1..4, 0 for the encoder's default
    double wideBarRatio = 2;     // codes of narrow and wide elements: wide / narrow
};

// The symbol's dark modules. 1-D: x and width in modules (a narrow element is one module, a
// wide one wideBarRatio modules), y and height as fractions of the bar height. Matrix symbols:
// everything in modules.
struct EncodedBarcode {
    bool ok = false;
    QString error;
    bool matrix = false;
    double width = 0;  // modules
    double height = 0; // modules (matrix) or 1
    std::vector<QRectF> bars;
    QString text; // human-readable text, check digits included
};

class BarcodeEncoder {
  public:
    virtual ~BarcodeEncoder() = default;
    virtual EncodedBarcode encode(const BarcodeRequest& request) const = 0;
};

// The encoder backed by zint.
const BarcodeEncoder& zintEncoder();

// The request for a barcode object showing `data`: zero padding and check digits as the
// engine applies them.
BarcodeRequest barcodeRequest(const BarcodeView& view, const QString& data);

// Blank modules the engine keeps beside the bars (EAN-13 8 left, UPC-A 8 left and 9 right ...).
struct ModuleMargins {
    int left = 0;
    int right = 0;
};
ModuleMargins moduleMargins(Symbology symbology);

} // namespace report
