#pragma once
#include "platform/report/display_format.h"

#include <QDateTime>
#include <QVariant>
#include <cmath>

// The values of the template language as its operators and built-in functions take them.
namespace report::expr {

// The expression has no value: it shows as empty text.
struct EvalError {};

inline bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

inline bool isInteger(const QVariant& v) {
    return isIntegerValue(v);
}

inline bool isNumber(const QVariant& v) {
    return isNumericValue(v);
}

inline bool isString(const QVariant& v) {
    return v.typeId() == QMetaType::QString;
}

inline bool isDate(const QVariant& v) {
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime ||
           v.typeId() == QMetaType::QTime;
}

inline QVariant fromDouble(double d) {
    if (!std::isfinite(d))
        throw EvalError{};
    return QVariant(d);
}

// Conversions under the report's number and date rules; what cannot convert throws EvalError.
class ValueRules {
  public:
    explicit ValueRules(const FormatSettings& settings) : settings_(settings) {}

    const FormatSettings& settings() const { return settings_; }

    // Null is 0; a date is its day count from 30.12.1899.
    double num(const QVariant& v) const {
        if (isNull(v))
            return 0;
        if (const auto dt = dateTimeOfValue(v))
            return toDelphiDateTime(*dt);
        auto d = toDouble(v, settings_);
        if (!d)
            throw EvalError{};
        return *d;
    }
    QString str(const QVariant& v) const { return valueText(v, settings_); }
    bool truth(const QVariant& v) const {
        if (v.typeId() == QMetaType::Bool)
            return v.toBool();
        if (isNull(v))
            return false;
        if (isString(v)) {
            if (v.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return true;
            if (v.toString().compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return false;
        }
        return num(v) != 0;
    }
    qlonglong integer(const QVariant& v) const {
        const double d = num(v);
        if (std::fabs(d) > 9e18)
            throw EvalError{};
        return std::llround(d);
    }

  private:
    const FormatSettings& settings_;
};

} // namespace report::expr
