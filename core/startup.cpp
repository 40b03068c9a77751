/*
 * Runs the start-up checks in a fixed order on the shared data module: the separators, a first
 * connection, the user, a second connection tagged with the user's code, the default keys, then
 * the working and central depots. Each failure calls GiveUp, which shows a message, closes spDo
 * when a query used it and runs the settings hook, and the sequence then returns false. Success
 * leaves User, Depo and MerkezDepo filled. Every query reuses spDo, so each one closes it, names
 * the procedure and refreshes parameters before binding.
 */
#include "core/startup.h"

#include "core/dmMain.h"
#include "core/settings.h"
#include "core/untGeneral.h"
#include "platform/db/connection_string.h"
#include "platform/os/regional.h"
#include "platform/ui/message_box.h"

#include <QCoreApplication>

namespace {

// Screen position of the give-up information boxes; the regional message uses its own position, 1
// and 100.
constexpr int kBoxLeft = 1;
constexpr int kBoxTop = 160;

// Shows the message, closes spDo when it was used, shows the settings dialog modally.
void GiveUp(const TStartupHooks& AHooks, const QString& AText, bool APlainBox, bool ACloseSpDo) {
    if (APlainBox)
        widgets::showPlainMessage(AText);
    else
        widgets::showInformationAt(AText, kBoxLeft, kBoxTop);
    // Connection failures pass false, since spDo has not been opened by then.
    if (ACloseSpDo)
        dmdPrj->spDo.close();
    // An empty hook skips the dialog; the caller still returns false.
    if (AHooks.ShowSettingsDialog)
        AHooks.ShowSettingsDialog();
}

// The caller stores the new TDepo in Depo or MerkezDepo, and FreeSharedRecords deletes it.
TDepo* DepoFromRow(const db::StoredProc& sp) {
    return new TDepo(sp.fieldByName(u"ID").asInteger(), sp.fieldByName(u"SUBEID").asInteger(),
                     sp.fieldByName(u"MASRAFMERKEZIID").asInteger(),
                     sp.fieldByName(u"DEPOKODU").asString(), sp.fieldByName(u"DEPOADI").asString());
}

// Closing first discards the previous result; the caller binds @ID or @ISMERKEZ after the refresh.
void PrepareDepoCall(db::StoredProc& sp) {
    sp.close();
    sp.setProcedureName(QStringLiteral("SP_DEPO_MAIN_LIST;1"));
    sp.refreshParameters();
}

} // namespace

QString RegionalMessageText() {
    return QStringLiteral("Ondalık ve Basamak\r\nGruplandırma Simgeleri Aynı.!\r\n"
                          "Lütfen Bölgesel Ayarlardan\r\nGerekli Değişikliği Yapınız.");
}

bool SeparatorsEqual() {
    const auto& rs = os::regionalSettings();
    return rs.decimalSeparator == rs.thousandSeparator;
}

// Joins whatever AConnStr holds with ';' and then the pair that db::ConnectionString::pair builds
// for the user's code.
QString ConnectionStringWithApplicationName(const QString& AConnStr, const QString& AUserCode) {
    return AConnStr + QLatin1Char(';') +
           db::ConnectionString::pair(QStringLiteral("Application Name"), AUserCode);
}

bool RunStartupSequence(const TStartupHooks& AHooks) {
    // 1. Data module
    dmdPrj = new TdmdPrj(QCoreApplication::instance());
    dmdPrj->ConnMain.close();

    // 2. Regional check
    if (SeparatorsEqual()) {
        widgets::showInformationAt(RegionalMessageText(), 1, 100);
        // Unlike the other failures, no settings dialog is shown here.
        return false;
    }

    // 3. First connection
    try {
        dmdPrj->ConnMain.setConnectionString(settings::read(settings::kConnStr));
        dmdPrj->ConnMain.open();
    } catch (...) {
        // An exception of any type from setting or opening counts as a failed connection.
        GiveUp(AHooks, QStringLiteral("Veri Tabanına Bağlanılamadı.!"), false, false);
        return false;
    }

    db::StoredProc& sp = dmdPrj->spDo;

    // 4. User
    sp.close();
    sp.setProcedureName(QStringLiteral("SP_USER_MAIN_LIST;1"));
    sp.refreshParameters();
    // A missing or non-numeric USERID binds 0; start-up goes on only if the procedure still
    // returns a row.
    sp.paramByName(u"@ID").setAsInteger(StrToIntDef(settings::read(settings::kUserId), 0));
    sp.open();
    if (sp.recordCount() <= 0) {
        GiveUp(AHooks, QStringLiteral("Kullanıcı Seçimi Yapılmamış.!"), false, true);
        return false;
    }
    // User must exist before step 5, whose connection string carries its code.
    User = new TUser(sp.fieldByName(u"ID").asInteger(), sp.fieldByName(u"USERCODE").asString(),
                     sp.fieldByName(u"DESCRIPTION").asString());
    sp.close();

    // 5. Second connection, with the user's code as the application name
    dmdPrj->ConnMain.close();
    try {
        // Starts again from the file's text, then appends to the string as the connection reports
        // it back.
        dmdPrj->ConnMain.setConnectionString(settings::read(settings::kConnStr));
        dmdPrj->ConnMain.setConnectionString(ConnectionStringWithApplicationName(
            dmdPrj->ConnMain.connectionString(), User->UserCode()));
        dmdPrj->ConnMain.open();
    } catch (...) {
        GiveUp(AHooks, QStringLiteral("Veri Tabanına Bağlanılamadı.!"), true, false);
        return false;
    }

    // 6. Default keys
    for (const settings::Key key : {settings::kBakiyeKontrolMerkez, settings::kBakiyeKontrol})
        if (settings::read(key).isEmpty())
            settings::write(key, QStringLiteral("1"));

    // 7. Working depot
    PrepareDepoCall(sp);
    sp.paramByName(u"@ID").setAsInteger(StrToIntDef(settings::read(settings::kDepoId), 0));
    sp.open();
    if (sp.recordCount() <= 0) {
        GiveUp(AHooks, QStringLiteral("Depo Seçimi Yapılmamış.!"), false, true);
        return false;
    }
    // Depo stays set even when a later step gives up.
    Depo = DepoFromRow(sp);

    // 8a. Central depot search, only when none is stored
    if (settings::read(settings::kMerkezDepoId).isEmpty()) {
        PrepareDepoCall(sp);
        sp.paramByName(u"@ISMERKEZ").setAsBoolean(true);
        sp.open();
        if (sp.recordCount() <= 0) {
            GiveUp(AHooks, QStringLiteral("Merkez Depo Seçimi Yapılmamış.!"), false, true);
            return false;
        }
        // A refused write throws out of RunStartupSequence, as the default-key writes above can.
        settings::write(settings::kMerkezDepoId, sp.fieldByName(u"ID").asString());
    }

    // 8b. Central depot
    PrepareDepoCall(sp);
    // Bound as the stored text; an ID that names no depot gives up below instead of searching
    // again.
    sp.paramByName(u"@ID").setAsString(settings::read(settings::kMerkezDepoId));
    sp.open();
    if (sp.recordCount() <= 0) {
        GiveUp(
            AHooks,
            QStringLiteral("MERKEZDEPOID Parametresinde Belirtilen Değere Ait Depo Bulunamadı.!"),
            false, true);
        return false;
    }
    MerkezDepo = DepoFromRow(sp);
    return true;
}
