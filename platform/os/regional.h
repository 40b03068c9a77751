#pragma once
#include <QChar>
#include <QString>

namespace os {

// The user's regional number, date and time settings.
struct RegionalSettings {
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandSeparator = QLatin1Char(',');
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy"); // Qt date pattern
    QString longTimeFormat = QStringLiteral("HH:mm:ss");    // Qt time pattern
};

// Settings read from the system locale (LANG / LC_* decide), unless overridden.
const RegionalSettings& regionalSettings();

// Reads the system locale again (after a locale change).
void reloadRegionalSettings();

// Tests fix the settings; reloadRegionalSettings() drops the override.
void setRegionalSettings(const RegionalSettings& settings);

// Turkish settings as Windows sets them for tr-TR.
RegionalSettings turkishRegionalSettings();

} // namespace os
