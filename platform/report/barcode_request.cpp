#include "platform/report/barcode_encoder.h"

#include <algorithm>

namespace report {
namespace {

QString padLeft(const QString& s, int width) {
    return s.size() >= width ? s : QString(width - s.size(), QLatin1Char('0')) + s;
}

// With the check digit computed, the first n characters padded to n; otherwise the whole
// text padded to n + 1 and used as it is.
QString withCheckRule(const QString& data, int n, bool calc) {
    return calc ? padLeft(data.left(n), n) : padLeft(data, n + 1);
}

// GS1 check digit of a digit string (weights 3, 1, 3 ... from the right).
int gs1CheckDigit(QStringView digits) {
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

} // namespace

BarcodeRequest barcodeRequest(const BarcodeView& view, const QString& data) {
    BarcodeRequest r;
    r.symbology = view.symbology;
    r.errorLevel = view.errorLevel;
    r.wideBarRatio = view.wideBarRatio;
    const QString d = view.type == ViewType::Barcode2D ? data : data.trimmed();
    const bool calc = view.calcCheckSum;
    switch (view.symbology) {
    case Symbology::Ean13:
        r.data = withCheckRule(d, 12, calc);
        r.hasCheckDigit = !calc;
        break;
    case Symbology::Ean8:
        r.data = withCheckRule(d, 7, calc);
        r.hasCheckDigit = !calc;
        break;
    case Symbology::UpcA:
        r.data = withCheckRule(d, 11, calc);
        break;
    case Symbology::Itf14:
        r.data = withCheckRule(d, 13, calc);
        if (!calc) {
            // The encoder appends the check digit itself; a wrong one leaves no data.
            const bool digits =
                std::all_of(r.data.begin(), r.data.end(), [](QChar c) { return c.isDigit(); });
            const bool valid =
                digits && r.data.size() == 14 &&
                r.data[13].digitValue() == gs1CheckDigit(QStringView(r.data).left(13));
            r.data = valid ? r.data.left(13) : QString();
        }
        break;
    case Symbology::UpcSupp2:
        r.data = padLeft(d, 2);
        break;
    case Symbology::UpcSupp5:
        r.data = padLeft(d, 5);
        break;
    case Symbology::Code128:
    case Symbology::Code128B:
        r.data = stripControlCodes(d);
        if (view.barType.compare(QLatin1String("bcCode128C"), Qt::CaseInsensitive) == 0 &&
            r.data.contains(QLatin1Char('('))) {
            r.symbology = Symbology::Gs1_128;
            r.gs1Parentheses = true;
        }
        break;
    case Symbology::Gs1_128:
        r.data = stripControlCodes(d);
        r.gs1Parentheses = r.data.startsWith(QLatin1Char('('));
        if (!r.gs1Parentheses && !r.data.startsWith(QLatin1Char('[')))
            r.symbology = Symbology::Code128; // no application identifiers
        break;
    case Symbology::Code39:
    case Symbology::Code39Extended:
        r.data = view.symbology == Symbology::Code39 ? d.toUpper() : d;
        r.addCheckDigit = calc;
        break;
    case Symbology::Interleaved2of5:
        r.data = d;
        r.addCheckDigit = calc;
        break;
    case Symbology::Codabar: {
        // Start and stop characters when the text has none.
        const auto isGuard = [](QChar c) { return QStringLiteral("ABCDabcd").contains(c); };
        r.data = !d.isEmpty() && isGuard(d.front()) && isGuard(d.back())
                     ? d
                     : QLatin1Char('A') + d + QLatin1Char('B');
        break;
    }
    default:
        r.data = d;
        break;
    }
    return r;
}

ModuleMargins moduleMargins(Symbology symbology) {
    switch (symbology) {
    case Symbology::Ean13:
        return {8, 0};
    case Symbology::UpcA:
        return {8, 9};
    case Symbology::UpcE:
        return {0, 9};
    default:
        return {};
    }
}

} // namespace report
