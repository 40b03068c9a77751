#pragma once
#include <QStringView>
#include <array>
#include <span>

namespace report {

// The barcode symbologies the engine draws. A new one is a value here and its row in
// symbology.cpp, in the same order (MaxiCode stays last).
enum class Symbology {
    Ean13,
    Ean8,
    UpcA,
    UpcE,
    UpcSupp2,
    UpcSupp5,
    Code128,
    Code128B,
    Code128C,
    Gs1_128,
    Code39,
    Code39Extended,
    Code93,
    Interleaved2of5,
    Industrial2of5,
    Matrix2of5,
    Itf14,
    Codabar,
    Msi,
    PostNet,
    Code11,
    Plessey,
    Pharmacode,
    UspsIntelligentMail,
    DeutschePostIdentcode,
    DeutschePostLeitcode,
    Qr,
    DataMatrix,
    Pdf417,
    Aztec,
    MaxiCode,
};

// What the template's CalcCheckSum does to a code.
enum class CheckDigit {
    None,     // nothing: the code has no check digit, or zint always adds it
    Trailing, // a GS1 check digit: computed when set, else taken as the data's last digit
    Optional, // the code's optional check digit is added when set
};

// How the data is prepared before it is encoded.
enum class DataRule {
    AsWritten,
    UpperCase,     // lower-case letters as capitals
    Code128,       // control codes (&FNC1; &A; &B; &C; &1;) removed
    Code128C,      // as Code128; data holding "(" is GS1-128 with bracketed identifiers
    Gs1_128,       // as Code128; without "(..)" or "[..]" identifiers first it is plain Code 128
    CodabarGuards, // start "A" and stop "B" when the data has no start and stop characters
};

// Blank modules the engine keeps beside the bars (EAN-13 8 left, UPC-A 8 left and 9 right ...).
struct ModuleMargins {
    int left = 0;
    int right = 0;
};

inline constexpr int kMaxBarTypeNames = 5;

// One symbology: the template's names for it, zint's symbology and the engine's rules.
struct SymbologyInfo {
    Symbology symbology;
    std::array<const char*, kMaxBarTypeNames> barTypes{}; // BarType names, letter case ignored
    int zint = 0;                                         // zint's symbology
    // Trailing check digit: zint's symbology for data that ends in it; 0 when zint takes none
    // (the digit is verified and dropped: a wrong one leaves no data).
    int zintWithCheckDigit = 0;
    CheckDigit checkDigit = CheckDigit::None;
    int digits = 0; // data zero padded on the left to this many digits (check digit not counted)
    DataRule data = DataRule::AsWritten;
    // Codes of narrow and wide elements: zint's wide element in narrow ones, redrawn
    // WideBarRatio narrow ones wide; 0 for codes without a ratio.
    double zintWide = 0;
    ModuleMargins margins{};
    bool matrix = false;            // 2-D: everything in modules
    bool quietZone = false;         // zint's quiet zones are kept (ITF-14's bearer box)
    bool textWithoutGuards = false; // the human-readable text drops its start and stop characters
};

// Every symbology, in the order of the enum.
std::span<const SymbologyInfo> symbologies();
const SymbologyInfo& symbologyInfo(Symbology symbology);
// The symbology of a template's BarType name (letter case ignored); null for unknown names.
const SymbologyInfo* symbologyOfBarType(QStringView barType);

} // namespace report
