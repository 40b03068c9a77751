/*
 * Supplies the built-in functions that template expressions can call. Each function receives its
 * arguments already evaluated as QVariants, plus a ValueRules that converts them under the
 * report's number and date settings. A value that cannot be used becomes an EvalError, and the
 * expression then shows as empty text. kBuiltins pairs each lower-case name with its argument
 * count and its function. findBuiltin scans that table, so callers must lower-case the name first.
 */
#include "platform/report/expression_builtins.h"

#include "platform/os/clock.h"
#include "platform/os/numformat.h"

#include <QLatin1String>
#include <algorithm>
#include <cmath>
#include <limits>

namespace report::expr {
namespace {

using Args = QVariantList;
using V = ValueRules;

// A date, time or day count as a date and time.
QDateTime asDateTime(const QVariant& v, const V& values) {
    // Real date, time or date-time values are used as they are. Anything else goes through num, so
    // a number such as 1.5 is read as a day count with a fractional day.
    if (const auto dt = dateTimeOfValue(v))
        return *dt;
    return fromDelphiDateTime(values.num(v));
}

QVariant currentDate(const Args&, const V&) {
    return os::now().date();
}

QVariant currentTime(const Args&, const V&) {
    return os::now().time();
}

QVariant currentDateTime(const Args&, const V&) {
    return os::now();
}

// integer rounds to the nearest whole number before formatting, so "2.6" gives "3".
QVariant intToStr(const Args& a, const V& v) {
    return QString::number(v.integer(a[0]));
}

QVariant floatToStr(const Args& a, const V& v) {
    return os::floatToStr(v.num(a[0]), v.settings().regional);
}

// Leading and trailing spaces are allowed, but the text must be a whole number. "12.5" or "abc"
// throws instead of returning 0.
QVariant strToInt(const Args& a, const V& v) {
    bool ok = false;
    const qlonglong n = v.str(a[0]).trimmed().toLongLong(&ok);
    if (!ok)
        throw EvalError{};
    return n;
}

// The argument is turned into text first, so a number argument is printed and read back under the
// report's settings. An infinite or NaN result throws through fromDouble.
QVariant strToFloat(const Args& a, const V& v) {
    return fromDouble(v.num(v.str(a[0])));
}

// Arguments follow the Pascal order: the format text comes first and the value second.
QVariant formatFloat(const Args& a, const V& v) {
    return formatNumber(v.num(a[1]), v.str(a[0]), v.settings());
}

// An invalid date-time here cannot be formatted, so it throws rather than printing an empty or
// garbage date.
QVariant formatDateTimeText(const Args& a, const V& v) {
    const QDateTime dt = asDateTime(a[1], v);
    if (!dt.isValid())
        throw EvalError{};
    return formatDateTime(v.str(a[0]), dt, v.settings());
}

QVariant dateToStr(const Args& a, const V& v) {
    return os::dateToStr(asDateTime(a[0], v).date(), v.settings().regional);
}

QVariant timeToStr(const Args& a, const V& v) {
    return os::timeToStr(asDateTime(a[0], v).time(), v.settings().regional);
}

QVariant dateTimeToStr(const Args& a, const V& v) {
    return os::dateTimeToStr(asDateTime(a[0], v), v.settings().regional);
}

// Arguments are year, month and day. An impossible combination, such as month 13, makes QDate
// invalid and throws.
QVariant encodeDate(const Args& a, const V& v) {
    const QDate d(static_cast<int>(v.integer(a[0])), static_cast<int>(v.integer(a[1])),
                  static_cast<int>(v.integer(a[2])));
    if (!d.isValid())
        throw EvalError{};
    return d;
}

// Positions are 1-based as in Pascal. A start below 1 is treated as 1 and a negative count as 0.
// With t = "Hello", copy(t, 2, 3) calls mid(1, 3) and gives "ell", and a start of 9 gives empty
// text.
QVariant copyText(const Args& a, const V& v) {
    const QString t = v.str(a[0]);
    const qlonglong from = std::max<qlonglong>(v.integer(a[1]), 1);
    const qlonglong count = std::max<qlonglong>(v.integer(a[2]), 0);
    if (from > t.size())
        return QString();
    return t.mid(from - 1, std::min<qlonglong>(count, t.size()));
}

// The needle is the first argument and the text the second. indexOf returns -1 when nothing is
// found, so the result is 0; otherwise it is 1-based, so pos("b", "abc") gives 2.
QVariant position(const Args& a, const V& v) {
    return qlonglong(v.str(a[1]).indexOf(v.str(a[0])) + 1);
}

QVariant textLength(const Args& a, const V& v) {
    return qlonglong(v.str(a[0]).size());
}

QVariant upperCase(const Args& a, const V& v) {
    return v.str(a[0]).toUpper();
}

QVariant lowerCase(const Args& a, const V& v) {
    return v.str(a[0]).toLower();
}

QVariant trimmed(const Args& a, const V& v) {
    return v.str(a[0]).trimmed();
}

QVariant varToStr(const Args& a, const V& v) {
    return v.str(a[0]);
}

// Only codes from 0 through 0xFFFF are accepted, so the result is always a single UTF-16 code
// unit.
QVariant chr(const Args& a, const V& v) {
    const qlonglong code = v.integer(a[0]);
    if (code < 0 || code > 0xFFFF)
        throw EvalError{};
    return QString(QChar(char16_t(code)));
}

// The chosen argument is returned unchanged, so its type (number, text or date) passes through.
QVariant iif(const Args& a, const V& v) {
    return v.truth(a[0]) ? a[1] : a[2];
}

// The 9e18 bound stays below the largest qlonglong, so the casts in round and trunc cannot
// overflow.
double wholeNumber(const QVariant& value, const V& v) {
    const double d = v.num(value);
    if (std::fabs(d) > 9e18)
        throw EvalError{};
    return d;
}

// Halves to even, as Delphi's Round.
QVariant roundHalfEven(const Args& a, const V& v) {
    // With the default rounding mode, std::nearbyint turns 2.5 into 2 and 3.5 into 4.
    return qlonglong(std::nearbyint(wholeNumber(a[0], v)));
}

QVariant truncate(const Args& a, const V& v) {
    return qlonglong(std::trunc(wholeNumber(a[0], v)));
}

QVariant absolute(const Args& a, const V& v) {
    // The lowest qlonglong has no positive counterpart, so that one value goes the floating-point
    // way.
    if (isInteger(a[0]) && a[0].toLongLong() != std::numeric_limits<qlonglong>::min())
        return std::llabs(a[0].toLongLong());
    return fromDouble(std::fabs(v.num(a[0])));
}

QVariant intPart(const Args& a, const V& v) {
    return fromDouble(std::trunc(v.num(a[0])));
}

// The sign follows the input: -2.75 gives -0.75.
QVariant fracPart(const Args& a, const V& v) {
    const double d = v.num(a[0]);
    return fromDouble(d - std::trunc(d));
}

// Each entry gives a name, the number of arguments and the function. The ANSI variants share the
// plain functions.
constexpr Builtin kBuiltins[] = {
    // dates and times
    {"date", 0, currentDate},
    {"time", 0, currentTime},
    {"now", 0, currentDateTime},
    {"formatdatetime", 2, formatDateTimeText},
    {"datetostr", 1, dateToStr},
    {"timetostr", 1, timeToStr},
    {"datetimetostr", 1, dateTimeToStr},
    {"encodedate", 3, encodeDate},
    // numbers as text and back
    {"inttostr", 1, intToStr},
    {"floattostr", 1, floatToStr},
    {"strtoint", 1, strToInt},
    {"strtofloat", 1, strToFloat},
    {"formatfloat", 2, formatFloat},
    // text
    {"copy", 3, copyText},
    {"pos", 2, position},
    {"length", 1, textLength},
    {"uppercase", 1, upperCase},
    {"ansiuppercase", 1, upperCase},
    {"lowercase", 1, lowerCase},
    {"ansilowercase", 1, lowerCase},
    {"trim", 1, trimmed},
    {"vartostr", 1, varToStr},
    {"chr", 1, chr},
    // choice and arithmetic
    {"iif", 3, iif},
    {"round", 1, roundHalfEven},
    {"trunc", 1, truncate},
    {"abs", 1, absolute},
    {"int", 1, intPart},
    {"frac", 1, fracPart},
};

} // namespace

std::span<const Builtin> builtins() {
    return kBuiltins;
}

const Builtin* findBuiltin(QStringView lowerName) {
    for (const Builtin& b : kBuiltins)
        if (lowerName == QLatin1String(b.name))
            return &b;
    return nullptr;
}

} // namespace report::expr
