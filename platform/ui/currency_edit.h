#pragma once
#include <QLineEdit>

namespace widgets {

// An edit box holding an amount, kept to a number of decimals and shown with a display
// format such as "0,.##" (thousand separators, up to two decimals).
class CurrencyEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit CurrencyEdit(QWidget* parent = nullptr);

    double value() const { return value_; }
    void setValue(double value);
    QString displayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString& format);
    int decimalPlaces() const { return decimals_; }
    void setDecimalPlaces(int decimals) { decimals_ = decimals; }

    // Shows the value again (after a change of the regional settings).
    void refreshText();

  private:
    double value_ = 0;
    QString displayFormat_ = QStringLiteral("0,.##");
    int decimals_ = 2;
};

} // namespace widgets
