#pragma once
#include "platform/os/regional.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace os {

// FormatFloat with a single-section pattern of '0', '#', ',' and '.' (e.g. "0,.#0", "0,.##").
// Digits come from 18 significant digits of the binary value, rounded half away from zero.
QString formatFloat(double value, QStringView pattern,
                    const RegionalSettings& rs = regionalSettings());

// FloatToStr: general format with 15 significant digits, no thousand separators.
QString floatToStr(double value, const RegionalSettings& rs = regionalSettings());

// DateToStr, TimeToStr and DateTimeToStr ("c": the time is left out at midnight).
QString dateToStr(const QDate& date, const RegionalSettings& rs = regionalSettings());
QString timeToStr(const QTime& time, const RegionalSettings& rs = regionalSettings());
QString dateTimeToStr(const QDateTime& dt, const RegionalSettings& rs = regionalSettings());

// A value's text as the platform shows it: null is the empty text, numbers in the general
// format, Booleans "True"/"False", dates and times in the regional formats.
QString variantToText(const QVariant& value, const RegionalSettings& rs = regionalSettings());

} // namespace os
