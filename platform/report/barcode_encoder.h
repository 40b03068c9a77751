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
    bool addCheckDigit = false;  // the code's optional check digit (Code 39 ...)
    bool hasCheckDigit = false;  // the data ends in its GS1 check digit (EAN ...)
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

} // namespace report
