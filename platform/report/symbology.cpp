/*
 * A constant table gives one row for each Symbology, in the enum's order, mapping the template's
 * BarType names to zint's symbology and the engine's encoding rules. A compile-time check proves
 * the rows follow the enum, which lets symbologyInfo index the table directly. symbologyOfBarType
 * scans the rows and their names to resolve a template name. Callers read rows by reference or
 * through a span, and the table lives for the whole program.
 */
#include "platform/report/symbology.h"

#include <zint.h>

#include <QLatin1String>
#include <iterator>

namespace report {
namespace {

using S = Symbology;

// Designated initializers must keep SymbologyInfo's field order, and any field left out takes the
// struct's default. For example, UpcE keeps CheckDigit::None and zero digits, and Code93 has no
// zintWide, so its bars are never redrawn. UpcA gives the same zint value for both symbologies, so
// data that ends in its check digit goes to zint unchanged. EAN-8 and EAN-13 switch to
// BARCODE_EANX_CHK for that case.
constexpr SymbologyInfo kSymbologies[] = {
    // EAN and UPC
    {.symbology = S::Ean13,
     .barTypes = {"bcCodeEAN13"},
     .zint = BARCODE_EANX,
     .zintWithCheckDigit = BARCODE_EANX_CHK,
     .checkDigit = CheckDigit::Trailing,
     .digits = 12,
     .margins = {8, 0}},
    {.symbology = S::Ean8,
     .barTypes = {"bcCodeEAN8"},
     .zint = BARCODE_EANX,
     .zintWithCheckDigit = BARCODE_EANX_CHK,
     .checkDigit = CheckDigit::Trailing,
     .digits = 7},
    {.symbology = S::UpcA,
     .barTypes = {"bcCodeUPC_A"},
     .zint = BARCODE_UPCA,
     .zintWithCheckDigit = BARCODE_UPCA,
     .checkDigit = CheckDigit::Trailing,
     .digits = 11,
     .margins = {8, 9}},
    {.symbology = S::UpcE,
     .barTypes = {"bcCodeUPC_E0", "bcCodeUPC_E1"},
     .zint = BARCODE_UPCE,
     .margins = {0, 9}},
    {.symbology = S::UpcSupp2, .barTypes = {"bcCodeUPC_Supp2"}, .zint = BARCODE_EANX, .digits = 2},
    {.symbology = S::UpcSupp5, .barTypes = {"bcCodeUPC_Supp5"}, .zint = BARCODE_EANX, .digits = 5},
    // Code 128
    {.symbology = S::Code128,
     .barTypes = {"bcCode128", "bcCode128A"},
     .zint = BARCODE_CODE128,
     .data = DataRule::Code128},
    {.symbology = S::Code128B,
     .barTypes = {"bcCode128B"},
     .zint = BARCODE_CODE128B,
     .data = DataRule::Code128},
    {.symbology = S::Code128C,
     .barTypes = {"bcCode128C"},
     .zint = BARCODE_CODE128,
     .data = DataRule::Code128C},
    {.symbology = S::Gs1_128,
     .barTypes = {"bcCodeEAN128", "bcCodeEAN128A", "bcCodeEAN128B", "bcCodeEAN128C",
                  "bcGS1Code128"},
     .zint = BARCODE_GS1_128,
     .data = DataRule::Gs1_128},
    // Code 39 and 93
    {.symbology = S::Code39,
     .barTypes = {"bcCode39"},
     .zint = BARCODE_CODE39,
     .checkDigit = CheckDigit::Optional,
     .data = DataRule::UpperCase,
     .zintWide = 2,
     .textWithoutGuards = true},
    {.symbology = S::Code39Extended,
     .barTypes = {"bcCode39Extended"},
     .zint = BARCODE_EXCODE39,
     .checkDigit = CheckDigit::Optional,
     .zintWide = 2,
     .textWithoutGuards = true},
    {.symbology = S::Code93, .barTypes = {"bcCode93", "bcCode93Extended"}, .zint = BARCODE_CODE93},
    // 2 of 5
    {.symbology = S::Interleaved2of5,
     .barTypes = {"bcCode_2_5_interleaved"},
     .zint = BARCODE_C25INTER,
     .checkDigit = CheckDigit::Optional,
     .zintWide = 3},
    {.symbology = S::Industrial2of5,
     .barTypes = {"bcCode_2_5_industrial"},
     .zint = BARCODE_C25IND,
     .zintWide = 3},
    {.symbology = S::Matrix2of5,
     .barTypes = {"bcCode_2_5_matrix"},
     .zint = BARCODE_C25STANDARD,
     .zintWide = 3},
    {.symbology = S::Itf14,
     .barTypes = {"bcCode_ITF_14"},
     .zint = BARCODE_ITF14,
     .checkDigit = CheckDigit::Trailing,
     .digits = 13,
     .zintWide = 3,
     .quietZone = true},
    // other 1-D codes
    {.symbology = S::Codabar,
     .barTypes = {"bcCodeCodabar"},
     .zint = BARCODE_CODABAR,
     .data = DataRule::CodabarGuards,
     .zintWide = 2,
     .textWithoutGuards = true},
    {.symbology = S::Msi, .barTypes = {"bcCodeMSI"}, .zint = BARCODE_MSI_PLESSEY, .zintWide = 2},
    {.symbology = S::PostNet, .barTypes = {"bcCodePostNet"}, .zint = BARCODE_POSTNET},
    {.symbology = S::Code11, .barTypes = {"bcCode11"}, .zint = BARCODE_CODE11, .zintWide = 2},
    {.symbology = S::Plessey,
     .barTypes = {"bcCodePlessey"},
     .zint = BARCODE_PLESSEY,
     .zintWide = 3},
    {.symbology = S::Pharmacode,
     .barTypes = {"bcPharmacode"},
     .zint = BARCODE_PHARMA,
     .zintWide = 3},
    {.symbology = S::UspsIntelligentMail,
     .barTypes = {"bcCodeUSPSIntelligentMail"},
     .zint = BARCODE_USPS_IMAIL},
    {.symbology = S::DeutschePostIdentcode,
     .barTypes = {"bcDeutsche_Post_Identcode"},
     .zint = BARCODE_DPIDENT,
     .zintWide = 3},
    {.symbology = S::DeutschePostLeitcode,
     .barTypes = {"bcDeutsche_Post_Leitcode"},
     .zint = BARCODE_DPLEIT,
     .zintWide = 3},
    // 2-D
    {.symbology = S::Qr, .barTypes = {"bcCodeQR"}, .zint = BARCODE_QRCODE, .matrix = true},
    {.symbology = S::DataMatrix,
     .barTypes = {"bcCodeDataMatrix"},
     .zint = BARCODE_DATAMATRIX,
     .matrix = true},
    {.symbology = S::Pdf417, .barTypes = {"bcCodePDF417"}, .zint = BARCODE_PDF417, .matrix = true},
    {.symbology = S::Aztec, .barTypes = {"bcCodeAztec"}, .zint = BARCODE_AZTEC, .matrix = true},
    {.symbology = S::MaxiCode,
     .barTypes = {"bcCodeMaxiCode"},
     .zint = BARCODE_MAXICODE,
     .matrix = true},
};

// Every row must hold the symbology equal to its index, and the count must reach MaxiCode. If the
// Code128 and Code128B rows were swapped, row 6 would hold Code128B and the check would fail. A
// missing or extra row also fails the final count test.
constexpr bool oneRowPerSymbologyInOrder() {
    for (size_t i = 0; i < std::size(kSymbologies); ++i)
        if (kSymbologies[i].symbology != static_cast<Symbology>(i))
            return false;
    return std::size(kSymbologies) == static_cast<size_t>(Symbology::MaxiCode) + 1;
}
// A failure stops compilation, so a row out of step with the enum can never ship.
static_assert(oneRowPerSymbologyInOrder(),
              "one row for each Symbology, in the enum's order, MaxiCode last");

} // namespace

// The span views static storage, so it stays valid for the whole program.
std::span<const SymbologyInfo> symbologies() {
    return kSymbologies;
}

// There is no range check: the static_assert guarantees a row for every declared enum value, and
// only such values may be passed.
const SymbologyInfo& symbologyInfo(Symbology symbology) {
    return kSymbologies[static_cast<size_t>(symbology)];
}

// Names are compared case-insensitively, so "BCCODE128A" resolves to the Code128 row. Unused slots
// of barTypes are value-initialised to null and skipped. If two rows listed the same name, the
// earlier row would win.
const SymbologyInfo* symbologyOfBarType(QStringView barType) {
    for (const SymbologyInfo& s : kSymbologies)
        for (const char* name : s.barTypes)
            if (name && barType.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return &s;
    return nullptr;
}

} // namespace report
