#pragma once
#include "platform/os/regional.h"
#include "platform/report/template.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace report {

// Regional rules that number and date output follows.
struct FormatSettings {
    os::RegionalSettings regional;
    QString currencySymbol;
    // Delphi CurrencyFormat: 0 "¤1", 1 "1¤", 2 "¤ 1", 3 "1 ¤".
    int currencyFormat = 3;

    // The platform's regional settings and the system locale's currency.
    static FormatSettings fromSystem();
};

// Text of a value that has no display format: null is empty, numbers use FloatToStr,
// dates the short date, Booleans "True"/"False".
QString valueText(const QVariant& value, const FormatSettings& s);

// Whether the value holds a number of any width.
bool isNumericValue(const QVariant& value);
// Whether the value holds a whole number that a qlonglong takes (not ULongLong).
bool isIntegerValue(const QVariant& value);

// Applies a display format to a value; `text` is what shows without a format. Values that do
// not fit the format's kind show `text`.
QString formatValue(const QVariant& value, const QString& text, const DisplayFormat& format,
                    const FormatSettings& s, bool hideZeros = false);

// An inline format written after " #" inside an expression ("n%2.2f", "n#000", "ddd/mm",
// "bNo,Yes"); std::nullopt when the letter names no kind.
std::optional<DisplayFormat> parseInlineFormat(QStringView suffix);

// A number by a Delphi Format spec ("%2.2n") or FormatFloat pattern ("#,##0.00;(#,##0.00)").
QString formatNumber(double value, const QString& formatStr, const FormatSettings& s);

// Delphi FormatDateTime ("dd/mm/yyyy hh:nn").
QString formatDateTime(const QString& format, const QDateTime& dt, const FormatSettings& s);

// A Delphi TDateTime (days since 1899-12-30) as a date and time.
QDateTime fromDelphiDateTime(double days);
double toDelphiDateTime(const QDateTime& dt);

// The date and time of a date (at midnight), a time (on 1899-12-30) or a date and time;
// std::nullopt for any other value.
std::optional<QDateTime> dateTimeOfValue(const QVariant& value);

// A number from a value: numbers, Booleans and numeric text (either decimal separator).
std::optional<double> toDouble(const QVariant& value, const FormatSettings& s);

} // namespace report
