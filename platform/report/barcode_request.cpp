/*
 * Builds the BarcodeRequest that the encoder receives for a barcode object. barcodeRequest copies
 * the view's symbology, error level and bar ratio, and trims 1-D data. It then pads the data with
 * leading zeros to the symbology's digit count and settles how the check digit is handled. Last,
 * applyDataRule rewrites the data and may switch the symbology, so padding and check digits see
 * the data before control codes are stripped or Codabar guards are added.
 */
#include "platform/report/barcode_encoder.h"

#include <algorithm>

namespace report {
namespace {

// Adds leading zeros only, and text at or past the width comes back unchanged: padLeft("42", 5)
// gives "00042" and padLeft("123456", 5) keeps all six characters.
QString padLeft(const QString& s, int width) {
    return s.size() >= width ? s : QString(width - s.size(), QLatin1Char('0')) + s;
}

// With the check digit computed, the first n characters padded to n; otherwise the whole
// text padded to n + 1 and used as it is.
QString withCheckRule(const QString& data, int n, bool calc) {
    // Example with n = 12: with calc, "12345" gives "000000012345", and characters past n are cut
    // off. Without calc, it becomes the 13 characters "0000000012345", so the last one is read as
    // the given check digit.
    return calc ? padLeft(data.left(n), n) : padLeft(data, n + 1);
}

// GS1 check digit of a digit string (weights 3, 1, 3 ... from the right).
int gs1CheckDigit(QStringView digits) {
    // Index 0 is the rightmost digit and gets weight 3. Example "123": 3*3 + 2*1 + 1*3 = 14, so
    // the digit is (10 - 4) % 10 = 6. The outer % 10 turns a sum ending in 0 into 0 rather than
    // 10.
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const int d = digits[digits.size() - 1 - i].digitValue();
        sum += d * (i % 2 == 0 ? 3 : 1);
    }
    return (10 - sum % 10) % 10;
}

QString stripControlCodes(QString s) {
    static const char* codes[] = {"&FNC1;", "&A;", "&B;", "&C;", "&1;"};
    for (const char* c : codes)
        s.remove(QLatin1String(c), Qt::CaseInsensitive);
    return s;
}

// The data's check digit verified and dropped; no data when it is wrong.
QString withoutCheckDigit(const QString& data, int digits) {
    const bool allDigits =
        std::all_of(data.begin(), data.end(), [](QChar c) { return c.isDigit(); });
    // The data must be exactly `digits` digits plus one more, and that last digit must match.
    // Example with digits 7: for "12345670" the weighted sum of "1234567" is 60, its check digit
    // is 0, and the result is "1234567".
    const bool valid = allDigits && data.size() == digits + 1 &&
                       data[digits].digitValue() == gs1CheckDigit(QStringView(data).left(digits));
    return valid ? data.left(digits) : QString();
}

void applyDataRule(DataRule rule, BarcodeRequest& r) {
    switch (rule) {
    case DataRule::AsWritten:
        break;
    case DataRule::UpperCase:
        r.data = r.data.toUpper();
        break;
    case DataRule::Code128:
        r.data = stripControlCodes(r.data);
        break;
    // Data holding a '(' is sent as GS1-128 with parenthesised application identifiers.
    case DataRule::Code128C:
        r.data = stripControlCodes(r.data);
        if (r.data.contains(QLatin1Char('('))) {
            r.symbology = Symbology::Gs1_128;
            r.gs1Parentheses = true;
        }
        break;
    case DataRule::Gs1_128:
        r.data = stripControlCodes(r.data);
        // Parenthesised data is flagged. Data starting with '[' stays GS1-128 without the flag,
        // and anything else falls back to plain Code 128.
        r.gs1Parentheses = r.data.startsWith(QLatin1Char('('));
        if (!r.gs1Parentheses && !r.data.startsWith(QLatin1Char('[')))
            r.symbology = Symbology::Code128; // no application identifiers
        break;
    case DataRule::CodabarGuards: {
        const auto isGuard = [](QChar c) { return QStringLiteral("ABCDabcd").contains(c); };
        // Both ends must hold an A-D guard in either case, or 'A' and 'B' are added around the
        // data. A guard at only one end still gets both added, so "A123" becomes "AA123B".
        if (r.data.isEmpty() || !isGuard(r.data.front()) || !isGuard(r.data.back()))
            r.data = QLatin1Char('A') + r.data + QLatin1Char('B');
        break;
    }
    }
}

} // namespace

BarcodeRequest barcodeRequest(const BarcodeView& view, const QString& data) {
    const SymbologyInfo& info = symbologyInfo(view.symbology);
    BarcodeRequest r;
    r.symbology = view.symbology;
    r.errorLevel = view.errorLevel;
    r.wideBarRatio = view.wideBarRatio;
    // 2-D data keeps its surrounding whitespace, and 1-D data is trimmed, matching the no-data
    // test in draw::barcode.
    const QString d = view.type == ViewType::Barcode2D ? data : data.trimmed();
    const bool calc = view.calcCheckSum;
    switch (info.checkDigit) {
    case CheckDigit::Trailing:
        r.data = withCheckRule(d, info.digits, calc);
        // Without calc, the data already carries its check digit. Either zint is told so through
        // hasCheckDigit, or the digit is verified and dropped here, which leaves empty data when
        // it is wrong.
        if (!calc && info.zintWithCheckDigit)
            r.hasCheckDigit = true;
        else if (!calc)
            r.data = withoutCheckDigit(r.data, info.digits);
        break;
    case CheckDigit::Optional:
    case CheckDigit::None:
        r.data = padLeft(d, info.digits);
        // Symbologies without a check digit never get addCheckDigit, whatever calcCheckSum says.
        r.addCheckDigit = calc && info.checkDigit == CheckDigit::Optional;
        break;
    }
    applyDataRule(info.data, r);
    return r;
}

} // namespace report
