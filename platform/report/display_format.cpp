#include "platform/report/display_format.h"

#include "platform/os/numformat.h"

#include <QLocale>
#include <cmath>

namespace report {
namespace {

// Day zero of Delphi TDateTime values; fromDelphiDateTime, toDelphiDateTime and time-only values
// all count from it.
const QDateTime kDelphiEpoch(QDate(1899, 12, 30), QTime(0, 0));

// Only the first character of each override is used, and an empty override keeps the regional
// separator.
os::RegionalSettings withSeparators(const os::RegionalSettings& rs, const DisplayFormat& f) {
    os::RegionalSettings out = rs;
    if (!f.decimalSeparator.isEmpty())
        out.decimalSeparator = f.decimalSeparator.at(0);
    if (!f.thousandSeparator.isEmpty())
        out.thousandSeparator = f.thousandSeparator.at(0);
    return out;
}

// Integer digits with thousands separators and `decimals` decimals.
QString fixed(double value, int decimals, bool thousands, const os::RegionalSettings& rs) {
    // Example: decimals 2 with thousands gives the pattern "#,##0.00", while decimals of 0 or less
    // give no decimal part.
    QString pattern = thousands ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0)
        pattern += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return os::formatFloat(value, pattern, rs);
}

QString currency(double value, int decimals, const FormatSettings& s,
                 const os::RegionalSettings& rs) {
    // The digits come from the absolute value so the sign can go outside the currency layout. Case
    // 0 puts the symbol first, case 1 after, case 2 first with a space, and any other value puts
    // it after a space, or leaves it out when the symbol is empty.
    const QString digits = fixed(std::fabs(value), decimals, true, rs);
    QString out;
    switch (s.currencyFormat) {
    case 0:
        out = s.currencySymbol + digits;
        break;
    case 1:
        out = digits + s.currencySymbol;
        break;
    case 2:
        out = s.currencySymbol + QLatin1Char(' ') + digits;
        break;
    default:
        out = s.currencySymbol.isEmpty() ? digits : digits + QLatin1Char(' ') + s.currencySymbol;
        break;
    }
    // A minus is added only when the rounded digits differ from zero, so -0.001 at two decimals
    // shows unsigned "0.00" in its layout rather than "-0.00".
    return value < 0 && digits != fixed(0, decimals, true, rs) ? QLatin1Char('-') + out : out;
}

QString scientificText(double value, int precision, const os::RegionalSettings& rs) {
    // Zero has no logarithm, so it is written directly: precision 3 gives "0", the decimal
    // separator, "00E+000".
    if (value == 0)
        return QStringLiteral("0") + rs.decimalSeparator +
               QString(std::max(precision - 1, 0), '0') + QStringLiteral("E+000");
    // Example 12345 with precision 3: exp10 is 4, and the mantissa 1.2345 rounds to "1.23", giving
    // "1.23E+004".
    int exp10 = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    double mant = value / std::pow(10.0, exp10);
    QString m = fixed(mant, std::max(precision - 1, 0), false, rs);
    // Rounding can carry the mantissa up to ten, as 9.999 at two decimals becomes "10.00". The
    // exponent then rises by one and the value is redone, giving "1.00E+001".
    if (m.startsWith(QLatin1String("10")) || m.startsWith(QLatin1String("-10"))) {
        ++exp10;
        m = fixed(value / std::pow(10.0, exp10), std::max(precision - 1, 0), false, rs);
    }
    // The exponent always has a sign and at least three digits.
    return m + QLatin1Char('E') + (exp10 < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1").arg(std::abs(exp10), 3, 10, QLatin1Char('0'));
}

// Delphi Format with one "%[-][width][.prec]type" spec and literal text around it.
QString formatPercent(double value, const QString& spec, const FormatSettings& s,
                      const os::RegionalSettings& rs) {
    // Parsing starts after the first '%'; text before it and after the type letter is kept as
    // literal text.
    const qsizetype pct = spec.indexOf(QLatin1Char('%'));
    qsizetype i = pct + 1;
    bool left = false;
    if (i < spec.size() && spec[i] == QLatin1Char('-')) {
        left = true;
        ++i;
    }
    int width = 0, precision = -1;
    while (i < spec.size() && spec[i].isDigit())
        width = std::min(width * 10 + spec[i++].digitValue(), 100);
    if (i < spec.size() && spec[i] == QLatin1Char('.')) {
        ++i;
        precision = 0;
        while (i < spec.size() && spec[i].isDigit())
            precision = std::min(precision * 10 + spec[i++].digitValue(), 30);
    }
    // A spec that ends before its type letter, or that names an unknown type, comes back
    // unchanged.
    if (i >= spec.size())
        return spec;
    const QChar type = spec[i].toLower();
    QString body;
    switch (type.unicode()) {
    case 'f':
        // For f, n and m, a missing precision means two decimals, so "%f" shows 3.14159 as "3.14".
        body = fixed(value, precision < 0 ? 2 : precision, false, rs);
        break;
    case 'n':
        body = fixed(value, precision < 0 ? 2 : precision, true, rs);
        break;
    case 'm':
        body = currency(value, precision < 0 ? 2 : precision, s, rs);
        break;
    case 'd':
    case 'u': {
        // d and u drop the fraction toward zero. A precision pads the digits with zeros behind any
        // minus, so "%.4d" of -42.9 gives "-0042".
        body = QString::number(static_cast<qlonglong>(std::trunc(value)));
        if (precision > 0) {
            const bool neg = body.startsWith(QLatin1Char('-'));
            if (neg)
                body.remove(0, 1);
            body = body.rightJustified(precision, QLatin1Char('0'));
            if (neg)
                body.prepend(QLatin1Char('-'));
        }
        break;
    }
    case 'x':
        // The fraction is dropped first; QString::number on the signed value writes a negative
        // number as a minus before its hex digits.
        body = QString::number(static_cast<qlonglong>(std::trunc(value)), 16).toUpper();
        break;
    case 'e':
        // e defaults to 15 significant digits, and an explicit precision never goes below 1.
        body = scientificText(value, precision < 0 ? 15 : std::max(precision, 1), rs);
        break;
    case 'g':
    case 's':
        body = os::floatToStr(value, rs);
        break;
    default:
        return spec;
    }
    // Padding uses spaces and never shortens a longer body; with '-', the spaces go on the right.
    if (body.size() < width)
        body = left ? body.leftJustified(width) : body.rightJustified(width);
    // Example: with ',' and '.' as separators, 1234.5 in "Total: %10.2n kg" gives "Total:
    // 1,234.50 kg".
    return spec.left(pct) + body + spec.mid(i + 1);
}

bool isPlaceholder(QChar c) {
    return c == QLatin1Char('0') || c == QLatin1Char('#');
}

// Splits at ';' outside quotes.
QStringList sections(const QString& pattern) {
    // A quoted ';' stays inside its section, and the quote characters are kept for unquote to drop
    // later. An unclosed quote runs to the end, so no later ';' splits.
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

QString unquote(const QString& literal) {
    // Each quote is closed only by the same character. The quotes themselves are dropped, and an
    // unclosed quote keeps the rest of the text as it is.
    QString out;
    QChar quote;
    for (QChar c : literal) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else {
            out += c;
        }
    }
    return out;
}

// FormatFloat: sections for positive;negative;zero, literal text around the digits.
QString formatPattern(double value, const QString& pattern, const os::RegionalSettings& rs) {
    const QStringList secs = sections(pattern);
    QString section = secs.value(0);
    double v = value;
    bool unsignedSection = false;
    // The negative section is used only when present and non-empty. Its value is made positive
    // because the section shows the sign, so "0.00;(0.00)" formats -5 as "(5.00)". Zero takes a
    // non-empty third section the same way; otherwise the first section serves every value.
    if (value < 0 && secs.size() > 1 && !secs[1].isEmpty()) {
        section = secs[1];
        v = -value;
        unsignedSection = true;
    } else if (value == 0 && secs.size() > 2 && !secs[2].isEmpty()) {
        section = secs[2];
    }
    // Placeholder run: first to last '0'/'#' outside quotes.
    qsizetype first = -1, last = -1;
    QChar quote;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        else if (isPlaceholder(c)) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // A section without placeholders is pure literal text, such as a word given as the zero
    // section.
    if (first < 0)
        return unquote(section);
    // A separator right before the first placeholder belongs to the digits (".00").
    while (first > 0 &&
           (section[first - 1] == QLatin1Char('.') || section[first - 1] == QLatin1Char(',')))
        --first;
    QString digits;
    // Only placeholders and separators between the first and last placeholder reach
    // os::formatFloat; other characters in that run are left out of the pattern.
    for (qsizetype i = first; i <= last; ++i) {
        const QChar c = section[i];
        if (isPlaceholder(c) || c == QLatin1Char('.') || c == QLatin1Char(','))
            digits += c;
    }
    QString number = os::formatFloat(v, digits, rs);
    if (unsignedSection && number.startsWith(QLatin1Char('-')))
        number.remove(0, 1);
    // Literal text before and after the run is unquoted and placed around the number, so "'Qty:
    // '0" with 7 gives "Qty: 7".
    return unquote(section.left(first)) + number + unquote(section.mid(last + 1));
}

std::optional<QDateTime> toDateTime(const QVariant& v, const FormatSettings& s) {
    // Date-time types pass through as they are. Text is tried as ISO first, then as the regional
    // short date at midnight, and numbers are read as Delphi day counts. Anything else, Booleans
    // included, gives no date.
    if (auto dt = dateTimeOfValue(v))
        return dt;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(t, s.regional.shortDateFormat), QTime(0, 0));
        if (dt.isValid())
            return dt;
        return std::nullopt;
    }
    if (isNumericValue(v))
        return fromDelphiDateTime(v.toDouble());
    return std::nullopt;
}

// The first character that is not a letter, digit, quote or space is taken as the separator, such
// as '.' from "dd.MM.yyyy". A pattern with none yields the fallback.
QChar separatorOf(const QString& qtPattern, QChar fallback) {
    for (QChar c : qtPattern)
        if (!c.isLetterOrNumber() && c != QLatin1Char('\'') && !c.isSpace())
            return c;
    return fallback;
}

} // namespace

FormatSettings FormatSettings::fromSystem() {
    FormatSettings s;
    s.regional = os::regionalSettings();
    const QLocale loc = QLocale::system();
    // The currency layout is read from the locale's text for 1.0. A symbol at the start gives 0 or
    // 2, and anywhere else gives 1 or 3. The spaced forms apply when a space or no-break space
    // sits between symbol and digits. Without a symbol, currencyFormat keeps its default 3.
    s.currencySymbol = loc.currencySymbol(QLocale::CurrencySymbol);
    if (!s.currencySymbol.isEmpty()) {
        const QString sample = loc.toCurrencyString(1.0);
        const bool before = sample.startsWith(s.currencySymbol);
        const bool spaced =
            before ? sample.mid(s.currencySymbol.size(), 1).trimmed().isEmpty()
                   : sample.chopped(s.currencySymbol.size()).endsWith(QChar(' ')) ||
                         sample.chopped(s.currencySymbol.size()).endsWith(QChar(0x00A0));
        s.currencyFormat = before ? (spaced ? 2 : 0) : (spaced ? 3 : 1);
    }
    return s;
}

QDateTime fromDelphiDateTime(double days) {
    // Non-finite values and counts beyond three million days give an invalid QDateTime.
    if (!std::isfinite(days) || std::fabs(days) > 3e6)
        return {};
    // The whole part moves the date, and the fraction's absolute value adds the time of day, so
    // -1.25 becomes 1899-12-29 at 06:00.
    const double whole = std::trunc(days);
    const double frac = std::fabs(days - whole);
    // The time is rounded to the millisecond, so a fraction very near 1 can reach the next
    // midnight through addMSecs.
    const qint64 ms = std::llround(frac * 86400000.0);
    return QDateTime(kDelphiEpoch.date().addDays(static_cast<qint64>(whole)), QTime(0, 0))
        .addMSecs(ms);
}

double toDelphiDateTime(const QDateTime& dt) {
    const qint64 days = kDelphiEpoch.date().daysTo(dt.date());
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Mirrors fromDelphiDateTime: before the epoch the time is subtracted, so 1899-12-29 06:00
    // gives -1 - 0.25 = -1.25.
    return days >= 0 ? days + frac : days - frac;
}

std::optional<QDateTime> dateTimeOfValue(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        return QDateTime(kDelphiEpoch.date(), v.toTime());
    default:
        return std::nullopt;
    }
}

std::optional<double> toDouble(const QVariant& v, const FormatSettings& s) {
    // Numbers come first, then Booleans as 1 or 0, then text; any other type gives nothing.
    if (isNumericValue(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    if (v.typeId() == QMetaType::QString) {
        QString t = v.toString().trimmed();
        if (t.isEmpty())
            return std::nullopt;
        bool ok = false;
        // C-locale parsing comes first, so text such as "1.234" that already parses keeps that
        // reading. Example with '.' for thousands and ',' for decimals: "1.234,5" fails, so the
        // '.' is removed and ',' becomes '.', giving 1234.5. When both separators are the same
        // character, only the replacement runs.
        double d = t.toDouble(&ok);
        if (!ok) {
            // Regional text: drop the thousands separator, then read the decimal one.
            if (s.regional.thousandSeparator != s.regional.decimalSeparator)
                t.remove(s.regional.thousandSeparator);
            t.replace(s.regional.decimalSeparator, QLatin1Char('.'));
            d = t.toDouble(&ok);
        }
        // Infinite or NaN results from text are refused.
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

bool isIntegerValue(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isNumericValue(const QVariant& v) {
    const int type = v.typeId();
    return isIntegerValue(v) || type == QMetaType::ULongLong || type == QMetaType::Double ||
           type == QMetaType::Float;
}

QString valueText(const QVariant& v, const FormatSettings& s) {
    return os::variantToText(v, s.regional);
}

QString formatNumber(double value, const QString& formatStr, const FormatSettings& s) {
    // Any '%' selects the Format-spec path, wherever it stands in the string.
    if (formatStr.contains(QLatin1Char('%')))
        return formatPercent(value, formatStr, s, s.regional);
    return formatPattern(value, formatStr, s.regional);
}

QString formatValue(const QVariant& value, const QString& text, const DisplayFormat& f,
                    const FormatSettings& s, bool hideZeros) {
    // Invalid or null values show nothing, whatever the format.
    if (!value.isValid() || value.isNull())
        return {};
    const auto number = toDouble(value, s);
    // Zero is hidden only when hideZeros is set and either the format is Numeric or the value
    // itself is a number. So the text "0" under a Text format stays visible.
    if (hideZeros && number && *number == 0 &&
        (f.kind == DisplayFormat::Kind::Numeric || isNumericValue(value)))
        return {};
    switch (f.kind) {
    case DisplayFormat::Kind::Text:
        return text;
    case DisplayFormat::Kind::Numeric: {
        // Values that do not read as numbers, and empty format strings, fall back to `text`.
        if (!number || f.formatStr.isEmpty())
            return text;
        // The settings are copied, so the format's separator overrides apply to this call only.
        FormatSettings fs = s;
        fs.regional = withSeparators(s.regional, f);
        return formatNumber(*number, f.formatStr, fs);
    }
    case DisplayFormat::Kind::DateTime: {
        const auto dt = toDateTime(value, s);
        if (!dt || !dt->isValid() || f.formatStr.isEmpty())
            return text;
        return formatDateTime(f.formatStr, *dt, s);
    }
    case DisplayFormat::Kind::Boolean: {
        // The format is "false name,true name", and fewer than two names shows the text. A
        // Boolean, any non-zero number or the text "True" reads as true. Text that is neither
        // "True" nor "False", in any case, shows unchanged.
        const QStringList names = f.formatStr.split(QLatin1Char(','));
        if (names.size() < 2)
            return text;
        bool b = false;
        if (value.typeId() == QMetaType::Bool)
            b = value.toBool();
        else if (number)
            b = *number != 0;
        else if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            b = true;
        else if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0)
            return text;
        return b ? names[1] : names[0];
    }
    }
    return text;
}

std::optional<DisplayFormat> parseInlineFormat(QStringView suffix) {
    if (suffix.isEmpty())
        return std::nullopt;
    DisplayFormat f;
    // The first letter picks the kind in any case, and the rest becomes the format string, so
    // "n%2.2f" gives Numeric with "%2.2f".
    const QChar kind = suffix[0].toLower();
    QString rest = suffix.mid(1).toString();
    switch (kind.unicode()) {
    case 'n':
        f.kind = DisplayFormat::Kind::Numeric;
        // Any ',', '.' or '-' names the decimal separator and reads as the decimal point.
        for (auto& c : rest) {
            if (c == QLatin1Char(',') || c == QLatin1Char('.') || c == QLatin1Char('-')) {
                f.decimalSeparator = c;
                c = QLatin1Char('.');
            }
        }
        break;
    case 'd':
    case 't':
        f.kind = DisplayFormat::Kind::DateTime;
        break;
    case 'b':
        f.kind = DisplayFormat::Kind::Boolean;
        break;
    default:
        return std::nullopt;
    }
    f.formatStr = rest;
    return f;
}

QString formatDateTime(const QString& format, const QDateTime& dt, const FormatSettings& s) {
    const QLocale loc = QLocale::system();
    const QDate d = dt.date();
    const QTime t = dt.time();
    const QChar dateSep = separatorOf(s.regional.shortDateFormat, QLatin1Char('/'));
    const QChar timeSep = separatorOf(s.regional.longTimeFormat, QLatin1Char(':'));
    // An empty format means "c", the regional date and time.
    const QString f = format.isEmpty() ? QStringLiteral("c") : format;
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString out;
    // Set after an hour token, so that a following m or mm means minutes. Day and year tokens
    // clear it, while separators and other tokens leave it as it is.
    bool lastWasHour = false;
    qsizetype i = 0;
    // Counts how often the current letter repeats from position i, in any case.
    const auto count = [&](QChar c) {
        qsizetype n = 0;
        while (i + n < f.size() && f[i + n].toLower() == c)
            ++n;
        return n;
    };
    while (i < f.size()) {
        const QChar c = f[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text is copied without its quotes, and an unclosed quote copies to the end.
            const qsizetype end = f.indexOf(c, i + 1);
            out += f.mid(i + 1, (end < 0 ? f.size() : end) - i - 1);
            i = end < 0 ? f.size() : end + 1;
            continue;
        }
        // '/' and ':' become the date and time separators found in the regional short date and
        // long time formats.
        if (c == QLatin1Char('/')) {
            out += dateSep;
            ++i;
            continue;
        }
        if (c == QLatin1Char(':')) {
            out += timeSep;
            ++i;
            continue;
        }
        // am/pm and a/p are matched before the letter tokens, so their letters are not read as
        // other codes; their output is always lower case.
        if (f.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        if (f.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
            i += 3;
            continue;
        }
        const qsizetype n = count(lc);
        switch (lc.unicode()) {
        case 'c':
            out += os::dateTimeToStr(dt, s.regional);
            // c uses a single character, so "cc" writes the date and time twice.
            i += 1;
            continue;
        case 'd':
            lastWasHour = false;
            // d to dddd give the day, the two-digit day, and the short and long weekday; ddddd
            // gives the regional short date, and six or more the locale's long date. At most six
            // letters are consumed per token.
            if (n == 1)
                out += QString::number(d.day());
            else if (n == 2)
                out += two(d.day());
            else if (n == 3)
                out += loc.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else if (n == 4)
                out += loc.dayName(d.dayOfWeek(), QLocale::LongFormat);
            else if (n == 5)
                out += os::dateToStr(d, s.regional);
            else
                out += loc.toString(d, QLocale::LongFormat);
            i += std::min<qsizetype>(n, 6);
            continue;
        case 'm': {
            // Minutes right after an hour.
            if (lastWasHour && n <= 2) {
                out += n == 1 ? QString::number(t.minute()) : two(t.minute());
                lastWasHour = false;
                i += n;
                continue;
            }
            // m to mmmm give the month number, two digits, and the short and long name. More than
            // four letters use the long name and leave the rest for the next round.
            if (n == 1)
                out += QString::number(d.month());
            else if (n == 2)
                out += two(d.month());
            else if (n == 3)
                out += loc.monthName(d.month(), QLocale::ShortFormat);
            else
                out += loc.monthName(d.month(), QLocale::LongFormat);
            i += std::min<qsizetype>(n, 4);
            continue;
        }
        case 'y':
            lastWasHour = false;
            // y and yy give the last two digits, three or more the full year, and all the letters
            // are consumed.
            out += n <= 2 ? two(d.year() % 100) : QString::number(d.year());
            i += n;
            continue;
        case 'h':
            // Hours are always written as 0-23.
            out += n == 1 ? QString::number(t.hour()) : two(t.hour());
            lastWasHour = true;
            i += std::min<qsizetype>(n, 2);
            continue;
        case 'n':
            out += n == 1 ? QString::number(t.minute()) : two(t.minute());
            i += std::min<qsizetype>(n, 2);
            continue;
        case 's':
            out += n == 1 ? QString::number(t.second()) : two(t.second());
            i += std::min<qsizetype>(n, 2);
            continue;
        case 'z':
            // zzz or more gives three-digit milliseconds, while z and zz give the plain number.
            out += n >= 3 ? QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'))
                          : QString::number(t.msec());
            i += std::min<qsizetype>(n, 3);
            continue;
        case 't':
            // t gives hours and minutes with the regional time separator, and tt the regional long
            // time.
            out += n == 1 ? t.toString(QStringLiteral("HH") + timeSep + QStringLiteral("mm"))
                          : os::timeToStr(t, s.regional);
            i += std::min<qsizetype>(n, 2);
            continue;
        default:
            // Any other character, letters and digits included, is copied as it is.
            out += c;
            ++i;
            continue;
        }
    }
    return out;
}

} // namespace report
