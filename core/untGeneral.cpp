/*
 * Holds the shared user and depot records, the number and text helpers, the settings-file access
 * and the article lookup. Each ini read or write opens the file afresh. FindStokByCode reuses spDo
 * and closes it, so it must not run while another caller's result is open there.
 */
#include "core/untGeneral.h"

#include "core/dmMain.h"
#include "platform/ini/ini_file.h"
#include "platform/os/numformat.h"
#include "platform/os/paths.h"
#include "platform/os/process.h"
#include "platform/os/strtoint.h"

#include <cmath>
#include <unistd.h>

// Null until RunStartupSequence assigns them; FreeSharedRecords deletes them.
TUser* User = nullptr;
TDepo* Depo = nullptr;
TDepo* MerkezDepo = nullptr;

namespace {
// Nulls the pointer before deleting, so it is already null while the destructor runs.
template <typename T> void FreeAndNil(T*& AObject) {
    T* object = AObject;
    AObject = nullptr;
    delete object;
}
} // namespace

void FreeSharedRecords() {
    FreeAndNil(Depo);
    FreeAndNil(MerkezDepo);
    FreeAndNil(User);
}

int StrToIntDef(QStringView AText, int ADefault) {
    return os::tryStrToInt(AText).value_or(ADefault);
}

// For example, "\t AB \r\n" gives "AB", and blank text gives the empty string.
QString TrimText(QStringView AText) {
    qsizetype b = 0, e = AText.size();
    while (b < e && AText[b].unicode() <= 0x20)
        ++b;
    while (e > b && AText[e - 1].unicode() <= 0x20)
        --e;
    return AText.mid(b, e - b).toString();
}

// Rounds in the current rounding mode: 1.23456 becomes 12346 ten-thousandths. NaN gives 0, and
// values past ±2^63 saturate.
Currency ToCurrency(double AValue) {
    const double scaled = std::nearbyint(AValue * 10000.0);
    // Beyond the fixed-point range the amount saturates.
    if (!(scaled < 9.2233720368547758e18))
        return std::isnan(scaled) ? 0 : INT64_MAX;
    if (!(scaled > -9.2233720368547758e18))
        return INT64_MIN;
    return static_cast<Currency>(scaled);
}

double CurrencyToDouble(Currency AValue) {
    return static_cast<double>(AValue) / 10000.0;
}

// Rounds through Currency first, so 3.14159 reaches the formatter as 3.1416.
QString FormatAmount(double AValue) {
    return os::formatFloat(CurrencyToDouble(ToCurrency(AValue)), u"0,.#0");
}

QString IniFilePath() {
    return os::executableDir() + QStringLiteral("Ayarlar.ini");
}

void ReadIniValue(const QString& ASection, const QString& AIdent, QString& AValue) {
    const ini::IniFile file(IniFilePath());
    AValue = file.readString(ASection, AIdent, AValue);
}

void WriteIniValue(const QString& ASection, const QString& AIdent, const QString& AValue) {
    ini::IniFile file(IniFilePath());
    file.writeString(ASection, AIdent, AValue);
}

void RestartApplication(bool ARestart) {
    if (ARestart)
        os::restartProcess();
    // _exit skips destructors and atexit handlers, so FreeSharedRecords and Qt cleanup do not run.
    _exit(1);
}

TBarkodGramaj FindStokByCode(const QString& AKod) {
    TBarkodGramaj result;
    // Blank codes skip the query and return StokID "0" and Miktar 0.
    if (TrimText(AKod).isEmpty())
        return result;

    db::StoredProc& sp = dmdPrj->spDo;
    sp.close();
    sp.setProcedureName(QStringLiteral("SP_STOK_MAIN_FIND_ID;1"));
    sp.refreshParameters();
    sp.paramByName(u"@KOD").setAsString(AKod);
    sp.open();
    if (sp.recordCount() > 0) {
        result.Barkod = sp.fieldByName(u"STOKKODU").asString();
        result.StokID = sp.fieldByName(u"STOKID").asString();
        // Negative MIKTAR becomes 10000, that is 1.0000; for example, 0.5 gives 5000.
        if (sp.fieldByName(u"MIKTAR").asFloat() >= 0)
            result.Miktar = ToCurrency(sp.fieldByName(u"MIKTAR").asFloat());
        else
            result.Miktar = 10000;
        result.Birim = sp.fieldByName(u"BIRIM").asString();
    }
    sp.close();
    return result;
}
