/*
 * Turns doubles, dates, times and QVariants into text using the regional settings. formatFloat and
 * floatToStr take the decimal digits of the magnitude from printf's %e output (toDigits). They
 * round those digits to a number of places after the point (roundDigits), then add the sign,
 * separators and padding. Values outside the fixed-notation range go to scientific instead.
 */
#include "platform/os/numformat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace os {
namespace {

// Decimal digits of |value| with 18 significant digits: digits "d1d2..d18", exponent e such that
// value = 0.d1d2... * 10^e.
struct DecimalDigits {
    std::string digits;
    int exponent = 0;
    bool negative = false;
};

// Example at 18 digits: 123.45 prints as "1.2345...e+02", giving the digits "12345..." and
// exponent 3. The sign comes from signbit, so -0.0 counts as negative.
DecimalDigits toDigits(double value, int significant) {
    DecimalDigits d;
    d.negative = std::signbit(value);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", significant - 1, std::fabs(value));
    // buf: "d.ddddde+XX"
    std::string s(buf);
    const auto epos = s.find('e');
    std::string mant = s.substr(0, epos);
    const int exp10 = std::atoi(s.c_str() + epos + 1);
    for (char c : mant)
        if (c != '.')
            d.digits.push_back(c);
    d.exponent = exp10 + 1;
    if (std::fabs(value) == 0.0)
        d.exponent = 0;
    return d;
}

// Rounds the decimal digits half up so that `decimals` digits remain after the point.
// Returns the integer part and fraction part as digit strings.
void roundDigits(const DecimalDigits& d, int decimals, std::string& intPart, std::string& frac) {
    // Build a digit string with the decimal point at position `point`.
    std::string all = d.digits;
    // Worked case: 0.125 to 2 places has the digits "125..." and exponent 0. One '0' goes in front
    // and point becomes 1, and "0125..." is cut after 3 digits to "012". The dropped '5' rounds it
    // up to "013", which gives intPart "" and frac "13".
    int point = d.exponent;
    if (point <= 0) {
        all.insert(0, static_cast<size_t>(-point) + 1, '0');
        point = 1;
    } else if (point > static_cast<int>(all.size())) {
        all.append(static_cast<size_t>(point) - all.size(), '0');
    }
    const size_t keep = static_cast<size_t>(point + decimals);
    if (all.size() < keep)
        all.append(keep - all.size(), '0');
    // Only the first dropped digit decides. The digits are those of the magnitude, so this rounds
    // half away from zero for the signed value.
    bool up = all.size() > keep && all[keep] >= '5';
    all.resize(keep);
    if (up) {
        int i = static_cast<int>(keep) - 1;
        while (i >= 0) {
            if (all[static_cast<size_t>(i)] == '9') {
                all[static_cast<size_t>(i)] = '0';
                --i;
            } else {
                ++all[static_cast<size_t>(i)];
                break;
            }
        }
        // Every kept digit was 9 and became 0, so a leading 1 is added and the point moves right:
        // 9.5 to 0 places gives "10".
        if (i < 0) {
            all.insert(all.begin(), '1');
            ++point;
        }
    }
    intPart = all.substr(0, static_cast<size_t>(point));
    frac = all.substr(static_cast<size_t>(point));
    // With its leading zeros stripped, a value under 1 leaves intPart empty.
    const auto nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? std::string() : intPart.substr(nz);
}

// Uses 15 significant digits of the signed value, drops trailing mantissa zeros and leaves the
// exponent unpadded: 1.5e20 gives "1.5E20" and 1e-5 gives "1E-5".
QString scientific(double value, int significant, const RegionalSettings& rs) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", significant - 1, value);
    std::string s(buf);
    const auto epos = s.find('e');
    std::string mant = s.substr(0, epos);
    int exp10 = std::atoi(s.c_str() + epos + 1);
    if (mant.find('.') != std::string::npos) {
        while (!mant.empty() && mant.back() == '0')
            mant.pop_back();
        if (!mant.empty() && mant.back() == '.')
            mant.pop_back();
    }
    QString out = QString::fromLatin1(mant.c_str());
    out.replace(QLatin1Char('.'), rs.decimalSeparator);
    out += QLatin1Char('E');
    out += QString::number(exp10);
    return out;
}

} // namespace

QString formatFloat(double value, QStringView pattern, const RegionalSettings& rs) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");

    bool grouping = false;
    bool afterPoint = false;
    int minInt = 0, maxDec = 0, minDec = 0;
    // Example "0,.#0" gives grouping, minInt 1, maxDec 2 and minDec 2. "0,.##" gives maxDec 2 and
    // minDec 0. A '#' before the point and any other character count for nothing.
    for (QChar c : pattern) {
        if (c == QLatin1Char(','))
            grouping = true;
        else if (c == QLatin1Char('.'))
            afterPoint = true;
        else if (c == QLatin1Char('0')) {
            if (afterPoint) {
                ++maxDec;
                minDec = maxDec; // a '#' before a later '0' is forced too
            } else {
                ++minInt;
            }
        } else if (c == QLatin1Char('#') && afterPoint) {
            ++maxDec;
        }
    }

    // From 1e17 upward the pattern is ignored entirely.
    if (value != 0.0 && std::fabs(value) >= 1e17)
        return scientific(value, 15, rs);

    const DecimalDigits d = toDigits(value, 18);
    std::string intPart, frac;
    roundDigits(d, maxDec, intPart, frac);
    // Zeros beyond the forced decimals are dropped: with "0.##", 2.50 becomes "2.5" and 2.00
    // becomes "2", with no separator.
    while (static_cast<int>(frac.size()) > minDec && !frac.empty() && frac.back() == '0')
        frac.pop_back();
    if (static_cast<int>(intPart.size()) < minInt)
        intPart.insert(0, static_cast<size_t>(minInt) - intPart.size(), '0');

    QString out;
    if (d.negative && value != 0.0)
        out += QLatin1Char('-');
    const int n = static_cast<int>(intPart.size());
    for (int i = 0; i < n; ++i) {
        out += QLatin1Char(intPart[static_cast<size_t>(i)]);
        // left counts the digits still to come. For "1234567" separators follow '1' (6 left) and
        // '4' (3 left), giving 1,234,567.
        const int left = n - 1 - i;
        if (grouping && left > 0 && left % 3 == 0)
            out += rs.thousandSeparator;
    }
    if (!frac.empty()) {
        out += rs.decimalSeparator;
        out += QString::fromLatin1(frac.c_str());
    }
    return out;
}

// Fixed notation holds while the toDigits exponent is between -3 and 15. So 0.0001 stays "0.0001",
// 0.00001 gives "1E-5", and 1e15, whose exponent is 16, gives "1E15".
QString floatToStr(double value, const RegionalSettings& rs) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0.0)
        return QStringLiteral("0");
    const DecimalDigits d = toDigits(value, 15);
    // d.exponent: digits before the point.
    if (d.exponent > 15 || d.exponent < -3)
        return scientific(value, 15, rs);
    std::string intPart, frac;
    DecimalDigits full = d;
    // Keeping 15 - exponent places keeps exactly the 15 digits snprintf already rounded, so no
    // second rounding happens here.
    roundDigits(full, 15 - d.exponent, intPart, frac);
    while (!frac.empty() && frac.back() == '0')
        frac.pop_back();
    QString out;
    if (d.negative)
        out += QLatin1Char('-');
    out += intPart.empty() ? QStringLiteral("0") : QString::fromLatin1(intPart.c_str());
    if (!frac.empty()) {
        out += rs.decimalSeparator;
        out += QString::fromLatin1(frac.c_str());
    }
    return out;
}

QString dateToStr(const QDate& date, const RegionalSettings& rs) {
    return date.toString(rs.shortDateFormat);
}

QString timeToStr(const QTime& time, const RegionalSettings& rs) {
    return time.toString(rs.longTimeFormat);
}

QString dateTimeToStr(const QDateTime& dt, const RegionalSettings& rs) {
    const QTime t = dt.time();
    if (t.hour() == 0 && t.minute() == 0 && t.second() == 0 && t.msec() == 0)
        return dateToStr(dt.date(), rs);
    return dateToStr(dt.date(), rs) + QLatin1Char(' ') + timeToStr(t, rs);
}

QString variantToText(const QVariant& v, const RegionalSettings& rs) {
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return floatToStr(v.toDouble(), rs);
    case QMetaType::QDate:
        return dateToStr(v.toDate(), rs);
    case QMetaType::QTime:
        return timeToStr(v.toTime(), rs);
    case QMetaType::QDateTime:
        return dateTimeToStr(v.toDateTime(), rs);
    case QMetaType::QByteArray:
        return QString();
    default:
        return v.toString();
    }
}

} // namespace os
