#pragma once
#include <QString>
#include <QStringView>

// The sections and keys of the settings file "Ayarlar.ini", and reading and writing one of
// them through ReadIniValue and WriteIniValue (core/untGeneral). Every other file names a key
// through this list.
namespace settings {

struct Key {
    QStringView section;
    QStringView name;
};

inline constexpr QStringView kSectionDb = u"DB";
inline constexpr QStringView kSectionDepo = u"DEPO";

// Section "DB"
inline constexpr Key kConnStr{kSectionDb, u"CONNSTR"};             // the business database
inline constexpr Key kUserId{kSectionDb, u"USERID"};               // the current user
inline constexpr Key kDepoId{kSectionDb, u"DEPOID"};               // the working depot
inline constexpr Key kBarkodPort{kSectionDb, u"BARKODPORT"};       // printer-command labels go here
inline constexpr Key kPortSendType{kSectionDb, u"PORTSENDTYPE"};   // "1": through the print command
inline constexpr Key kBarkodPrinter{kSectionDb, u"BARKODPRINTER"}; // report printer, by name
inline constexpr Key kBarkodPrinterIndex{kSectionDb, u"BARKODPRINTERINDEX"}; // ... else by position
inline constexpr Key kBakiyeKontrolMerkez{kSectionDb, u"BAKIYEKONTROLMERKEZ"}; // "1" when empty
inline constexpr Key kBakiyeKontrol{kSectionDb, u"BAKIYEKONTROL"};             // "1" when empty
inline constexpr Key kAyarSifre{kSectionDb, u"AYARSIFRE"}; // access code of the settings dialog

// Section "DEPO"
inline constexpr Key kMerkezDepoId{kSectionDepo, u"MERKEZDEPOID"}; // the central depot

// The key's text; the empty text when the file, the section or the key is missing.
QString read(Key key);
// Throws ini::IniFileError when the system refuses the write.
void write(Key key, const QString& value);

} // namespace settings
