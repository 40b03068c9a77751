#include "platform/ui/currency_edit.h"

#include "platform/os/numformat.h"

#include <cmath>

namespace widgets {

CurrencyEdit::CurrencyEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    refreshText();
}

void CurrencyEdit::setValue(double value) {
    const double scale = std::pow(10.0, decimals_);
    // Round half away from zero on the decimal digits, as the amount is shown.
    value_ = std::isfinite(value) ? std::round(value * scale) / scale : 0.0;
    refreshText();
}

void CurrencyEdit::setDisplayFormat(const QString& format) {
    displayFormat_ = format;
    refreshText();
}

void CurrencyEdit::refreshText() {
    setText(os::formatFloat(value_, displayFormat_));
}

} // namespace widgets
