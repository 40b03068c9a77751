#pragma once
#include <QString>

// Prints one label for the article ABarkod. AMsg is emptied at entry and holds a failure
// text when the label was refused or could not be sent. Database, file and conversion errors
// are thrown to the caller; every object of the call is released on the way out.
void PrintBarcodeLabel(const QString& ABarkod, int ABarkodTipID, int ABarkodEtiketID,
                       double AMiktar, double AFiyat, double AOncekiFiyat, int APrinterIndex,
                       QString& AMsg);

// The database setting AName ("SP_SETTINGS_LIST;1"); empty when there is no row.
QString GetSettingValue(const QString& AName);

// The file name's extension from its last dot, with A-Z lowered; empty when a folder
// separator or drive colon follows the dot.
QString LabelFileExtension(const QString& AFileName);
