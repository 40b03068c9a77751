#pragma once
#include <QString>
#include <QtGlobal>

// ---- shared rules ----

// The text as one signed 32-bit whole number, or ADefault when it is not one.
int StrToIntDef(QStringView AText, int ADefault = 0);

// Removes every code unit up to U+0020 at both ends.
QString TrimText(QStringView AText);

// A fixed-point amount with four decimals, held as ten-thousandths.
using Currency = qint64;
Currency ToCurrency(double AValue); // rounded to the nearest ten-thousandth
double CurrencyToDouble(Currency AValue);

// An amount as label printing formats it: four-decimal fixed point, then "0,.#0".
QString FormatAmount(double AValue);

// ---- records ----

class TUser {
  public:
    TUser(int AUserID, const QString& AUserCode, const QString& AUserName)
        : fUserID(AUserID), fUserCode(AUserCode), fUserName(AUserName) {}
    int UserID() const { return fUserID; }
    const QString& UserCode() const { return fUserCode; }
    const QString& UserName() const { return fUserName; }

  private:
    int fUserID;
    QString fUserCode;
    QString fUserName;
};

class TDepo {
  public:
    TDepo(int ADepoID, int ASubeID, int AMasrafMerkeziID, const QString& ADepoCode,
          const QString& ADepoAdi)
        : fDepoID(ADepoID), fDepoCode(ADepoCode), fDepoAdi(ADepoAdi), fSubeID(ASubeID),
          fMasrafMerkeziID(AMasrafMerkeziID) {}
    int DepoID() const { return fDepoID; }
    const QString& DepoCode() const { return fDepoCode; }
    const QString& DepoAdi() const { return fDepoAdi; }
    int SubeID() const { return fSubeID; }
    int MasrafMerkeziID() const { return fMasrafMerkeziID; }

  private:
    int fDepoID;
    QString fDepoCode;
    QString fDepoAdi;
    int fSubeID;
    int fMasrafMerkeziID;
};

class TID {
  public:
    explicit TID(const QString& AID) : fID(AID) {}
    const QString& ID() const { return fID; }

  private:
    QString fID;
};

extern TUser* User;
extern TDepo* Depo;
extern TDepo* MerkezDepo;

// Frees Depo, MerkezDepo and User, in this order, each only when set, and empties each.
void FreeSharedRecords();

// ---- settings file "Ayarlar.ini" beside the executable ----

// In the folder of the program file as it was at start-up.
QString IniFilePath();
// AValue holds the default on entry and the key's text on return.
void ReadIniValue(const QString& ASection, const QString& AIdent, QString& AValue);
// Throws ini::IniFileError ("<path> Dosyasına Yazılamadı.!") when the system refuses the write.
void WriteIniValue(const QString& ASection, const QString& AIdent, const QString& AValue);

// Starts the program again (when ARestart): the program file at the path that this process
// was started from, with the same command line, in the program's folder. Then ends this
// process at once with exit code 1.
[[noreturn]] void RestartApplication(bool ARestart);

// ---- article lookup by code ----

struct TBarkodGramaj {
    QString StokID = QStringLiteral("0");
    QString Barkod;
    Currency Miktar = 0;
    QString Birim;
};

TBarkodGramaj FindStokByCode(const QString& AKod);
