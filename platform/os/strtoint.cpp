/*
 * Parses an integer by hand, accumulating digits in a long long checked against the int range.
 */
#include "platform/os/strtoint.h"

namespace os {

std::optional<int> tryStrToInt(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // The sign comes before any hex prefix, so "-$1F" is -31 and "$-1F" fails. A lone "0" stays
    // decimal, because "0x" needs two characters.
    int base = 10;
    if (i < n && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i < n && (text[i] == QLatin1Char('x') || text[i] == QLatin1Char('X'))) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Nothing left after the spaces, sign or prefix, as in "", "-" or "$", fails. Trailing spaces
    // fail later in the digit loop.
    if (i >= n)
        return std::nullopt;
    long long value = 0;
    // The limit is checked after each digit, so the long long never overflows. The negative side
    // reaches 2147483648: "-2147483648" and "-$80000000" give INT_MIN, while "2147483648" fails.
    const long long limit = negative ? 2147483648LL : 2147483647LL;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return std::nullopt;
        value = value * base + d;
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

} // namespace os
