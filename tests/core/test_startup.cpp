/*
 * Tests RunStartupSequence once per database backend under Turkish regional settings. The hooks
 * count calls to the settings dialog, and RecordingMessages records the boxes shown. Failing cases
 * expect one Information box at (1,160), one dialog call and an inactive spDo. TearDown deletes
 * dmdPrj, frees the shared records and drops the regional override, so SetUp and TearDown can also
 * be called inside a test to simulate a second start.
 */
#include "core/dmMain.h"
#include "core/startup.h"
#include "core/untGeneral.h"
#include "platform/db/connection_string.h"
#include "platform/os/regional.h"
#include "tests/support/program_folder.h"
#include "tests/support/recording_messages.h"

#include <gtest/gtest.h>

namespace {

class Startup : public ::testing::TestWithParam<DbBackend> {
  protected:
    void SetUp() override {
        if (const QString why = folder.unavailableText(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        os::setRegionalSettings(os::turkishRegionalSettings());
    }
    void TearDown() override {
        delete dmdPrj;
        FreeSharedRecords();
        os::clearRegionalSettingsOverride();
    }

    QString ini(const QString& section, const QString& key) {
        QString v;
        ReadIniValue(section, key, v);
        return v;
    }

    void writeIni(const QStringList& dbKeys, const QStringList& depoKeys = {}) {
        QStringList lines{"[DB]", "CONNSTR=" + folder.connectionString()};
        lines << dbKeys;
        if (!depoKeys.isEmpty())
            lines << "[DEPO]" << depoKeys;
        folder.writeIni(lines);
    }

    bool run() {
        TStartupHooks hooks;
        hooks.ShowSettingsDialog = [this] { ++dialogShown; };
        return RunStartupSequence(hooks);
    }

    void expectGiveUp(const char* text, int left, int top) {
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, QString::fromUtf8(text));
        EXPECT_EQ(messages.shown[0].icon, widgets::BoxIcon::Information);
        ASSERT_TRUE(messages.shown[0].topLeft.has_value());
        EXPECT_EQ(*messages.shown[0].topLeft, QPoint(left, top));
        EXPECT_EQ(dialogShown, 1);
        EXPECT_FALSE(dmdPrj->spDo.isActive());
    }

    ProgramFolder folder{GetParam()};
    RecordingMessages messages;
    int dialogShown = 0;
};
INSTANTIATE_TEST_SUITE_P(Backends, Startup, allDbBackends(), dbBackendName);

// Equal decimal and thousand separators stop the start before any connection or settings file: one
// 107-character box at (1,100) and no dialog.
TEST_P(Startup, EqualSeparatorsEndWithoutDatabaseOrSettingsFile) {
    auto rs = os::turkishRegionalSettings();
    rs.thousandSeparator = rs.decimalSeparator;
    os::setRegionalSettings(rs);
    EXPECT_FALSE(run());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.size(), 107);
    EXPECT_TRUE(messages.shown[0].text.startsWith("Ondalık ve Basamak\r\n"));
    EXPECT_EQ(*messages.shown[0].topLeft, QPoint(1, 100));
    EXPECT_EQ(dialogShown, 0);
    EXPECT_FALSE(dmdPrj->ConnMain.isConnected());
    EXPECT_EQ(dmdPrj->ConnMain.statementCount(), 0u);
    EXPECT_FALSE(QFile::exists(IniFilePath()));
}

TEST_P(Startup, FirstConnectionFailsQuietlyThenShowsTheDialog) {
    for (const QString& connStr :
         {QString(), QString("Provider=SQLite;Data Source=nope.sqlite"), QString("Provider=Bogus"),
          QString("Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;User ID=sa;Password=p")}) {
        folder.writeIni({"[DB]", "CONNSTR=" + connStr, "USERID=2"});
        messages.shown.clear();
        dialogShown = 0;
        EXPECT_FALSE(run());
        expectGiveUp("Veri Tabanına Bağlanılamadı.!", 1, 160);
        EXPECT_FALSE(dmdPrj->ConnMain.isConnected());
        EXPECT_EQ(User, nullptr);
        EXPECT_FALSE(folder.readIni().contains("BAKIYEKONTROL"));
        delete dmdPrj;
    }
}

TEST_P(Startup, MissingOrNonNumericUserIdFindsNoUser) {
    // An empty, non-numeric or unknown USERID leaves no user. The connection is open but has no
    // application name added.
    for (const char* userId : {"", "abc", "99"}) {
        writeIni({QString("USERID=") + userId, "DEPOID=2"});
        messages.shown.clear();
        dialogShown = 0;
        EXPECT_FALSE(run()) << userId;
        expectGiveUp("Kullanıcı Seçimi Yapılmamış.!", 1, 160);
        EXPECT_TRUE(dmdPrj->ConnMain.isConnected());
        EXPECT_FALSE(dmdPrj->ConnMain.connectionString().contains("Application Name"));
        EXPECT_EQ(User, nullptr);
        EXPECT_FALSE(folder.readIni().contains("BAKIYEKONTROL"));
        delete dmdPrj;
    }
}

TEST_P(Startup, SecondConnectionFailureUsesThePlainBox) {
    // An unclosed quote runs to the end of the string: the first connection still opens,
    // the second swallows the appended application name into the database's name.
    const QString connStr =
        GetParam() == DbBackend::SQLite
            ? "Provider=SQLite;Data Source=\"" + folder.databasePath()
            : folder.connectionString() + ";Database=\"" +
                  db::ConnectionString(folder.connectionString()).value(u"Database");
    folder.writeIni({"[DB]", "CONNSTR=" + connStr, "USERID=2", "DEPOID=2"});
    EXPECT_FALSE(run());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Veri Tabanına Bağlanılamadı.!");
    // Unlike the other give-ups, this box has no icon and no position, and the user has already
    // been loaded.
    EXPECT_EQ(messages.shown[0].icon, widgets::BoxIcon::None);
    EXPECT_FALSE(messages.shown[0].topLeft.has_value());
    EXPECT_EQ(dialogShown, 1);
    EXPECT_FALSE(dmdPrj->ConnMain.isConnected());
    ASSERT_NE(User, nullptr);
    EXPECT_EQ(User->UserCode(), "KASA1");
    EXPECT_FALSE(folder.readIni().contains("BAKIYEKONTROL"));
}

TEST_P(Startup, NoWorkingDepotAfterTheDefaultKeys) {
    // The missing DEPOID fails only after the default keys are written: BAKIYEKONTROLMERKEZ gets
    // 1, while an existing BAKIYEKONTROL of 0 is kept.
    writeIni({"USERID=2", "BAKIYEKONTROL=0"});
    EXPECT_FALSE(run());
    expectGiveUp("Depo Seçimi Yapılmamış.!", 1, 160);
    EXPECT_TRUE(dmdPrj->ConnMain.connectionString().endsWith(";Application Name=KASA1"));
    EXPECT_EQ(ini("DB", "BAKIYEKONTROLMERKEZ"), "1");
    EXPECT_EQ(ini("DB", "BAKIYEKONTROL"), "0"); // a value of 0 stays
    EXPECT_NE(User, nullptr);
    EXPECT_EQ(Depo, nullptr);
}

TEST_P(Startup, NoCentralDepotToFind) {
    // With no depot marked central and none stored, nothing is written to MERKEZDEPOID.
    folder.execSql({"UPDATE DEPO_MAIN SET ISMERKEZ = FALSE"});
    writeIni({"USERID=2", "DEPOID=2"});
    EXPECT_FALSE(run());
    expectGiveUp("Merkez Depo Seçimi Yapılmamış.!", 1, 160);
    ASSERT_NE(Depo, nullptr);
    EXPECT_EQ(MerkezDepo, nullptr);
    EXPECT_EQ(ini("DEPO", "MERKEZDEPOID"), "");
}

TEST_P(Startup, StoredCentralDepotThatNamesNoDepot) {
    writeIni({"USERID=2", "DEPOID=2"}, {"MERKEZDEPOID=99"});
    EXPECT_FALSE(run());
    expectGiveUp("MERKEZDEPOID Parametresinde Belirtilen Değere Ait Depo Bulunamadı.!", 1, 160);
    // A stored ID naming no depot gives its own message and is left in the file.
    EXPECT_EQ(ini("DEPO", "MERKEZDEPOID"), "99"); // never cleared
    EXPECT_EQ(MerkezDepo, nullptr);
}

TEST_P(Startup, SuccessLoadsRecordsAndStoresTheCentralDepotOnce) {
    writeIni({"USERID=2", "DEPOID=2"});
    EXPECT_TRUE(run());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(dialogShown, 0);
    ASSERT_NE(User, nullptr);
    EXPECT_EQ(User->UserID(), 2);
    EXPECT_EQ(User->UserName(), "Ayşe Yılmaz (Kasa 1)");
    ASSERT_NE(Depo, nullptr);
    EXPECT_EQ(Depo->DepoCode(), "KADIKOY");
    EXPECT_EQ(Depo->DepoAdi(), "Kadıköy Şube");
    EXPECT_EQ(Depo->SubeID(), 2);
    EXPECT_EQ(Depo->MasrafMerkeziID(), 200);
    ASSERT_NE(MerkezDepo, nullptr);
    EXPECT_EQ(MerkezDepo->DepoID(), 1);
    // The central depot found at the first start is stored, and later starts use that stored ID.
    EXPECT_EQ(ini("DEPO", "MERKEZDEPOID"), "1");
    EXPECT_EQ(ini("DB", "BAKIYEKONTROLMERKEZ"), "1");
    EXPECT_EQ(ini("DB", "BAKIYEKONTROL"), "1");
    EXPECT_TRUE(dmdPrj->ConnMain.isConnected());
    EXPECT_EQ(dmdPrj->ConnMain.connectionString(),
              folder.connectionString() + ";Application Name=KASA1");
    // spDo is left open on the central depot's row
    ASSERT_TRUE(dmdPrj->spDo.isActive());
    EXPECT_EQ(dmdPrj->spDo.fieldByName(u"DEPOKODU").asString(), "MERKEZ");

    // A later start uses the stored central depot, even when another one is marked central.
    TearDown();
    // The settings file from the first run remains, since writeIni is not called again.
    SetUp();
    messages.shown.clear();
    // Marks only depot 3 as central, yet the stored ID 1 is still used.
    folder.execSql({"UPDATE DEPO_MAIN SET ISMERKEZ = (ID = 3)"});
    EXPECT_TRUE(run());
    ASSERT_NE(MerkezDepo, nullptr);
    EXPECT_EQ(MerkezDepo->DepoID(), 1);
}

TEST_P(Startup, UserCodeIsQuotedInTheApplicationName) {
    folder.execSql({"UPDATE USER_MAIN SET USERCODE = 'KA;SA=1\"' WHERE ID = 2"});
    writeIni({"USERID=2", "DEPOID=2"});
    EXPECT_TRUE(run());
    const db::ConnectionString cs(dmdPrj->ConnMain.connectionString());
    // A user code containing ';', '=' and '"' is read back as one value. Every original pair is
    // kept, and exactly one pair is added.
    EXPECT_EQ(cs.value(u"Application Name"), "KA;SA=1\"");
    const db::ConnectionString first(folder.connectionString());
    for (const auto& [key, value] : first.pairs())
        EXPECT_EQ(cs.value(key), value) << key.toStdString();
    EXPECT_EQ(cs.pairs().size(), first.pairs().size() + 1);
}

TEST_P(Startup, ErrorsOutsideTheGuardsAreNotCaught) {
    folder.execSql({"DELETE FROM SYS_PROCEDURES WHERE NAME = 'SP_USER_MAIN_LIST'"},
                   {"DROP FUNCTION sp_user_main_list"});
    writeIni({"USERID=2", "DEPOID=2"});
    // Without the user list procedure, the DbError escapes RunStartupSequence before the dialog is
    // ever shown.
    EXPECT_THROW(run(), db::DbError);
    EXPECT_EQ(dialogShown, 0);
}

} // namespace
