// The business procedures as the program calls them, through the access layer.
#include "platform/db/connection.h"
#include "platform/db/stored_proc.h"
#include "tests/support/program_folder.h"

#include <gtest/gtest.h>

namespace {

// One named parameter value, set through setValue so both integer and string forms can be tried.
struct Param {
    const char* name;
    QVariant value;
};

// One call and its expectations: a row count between minRows and maxRows, and every listed column
// present.
struct ProcCase {
    const char* proc;
    std::vector<Param> params;
    int minRows;
    int maxRows; // -1: no limit
    std::vector<const char*> columns;
};

// Uses a connection of its own rather than the global data module.
class Procedures : public ::testing::TestWithParam<DbBackend> {
  protected:
    void SetUp() override {
        if (const QString why = folder.unavailableText(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        conn.setConnectionString(folder.connectionString());
    }
    ProgramFolder folder{GetParam()};
    db::Connection conn;
};
INSTANTIATE_TEST_SUITE_P(Backends, Procedures, allDbBackends(), dbBackendName);

// Each case lists the columns the program reads from that procedure. An ID given as an integer or
// as a string must find the same row. The browse procedure returns exactly 100 rows with
// @RECORDCOUNT 100 and more than 100 without it.
TEST_P(Procedures, EachCallGivesTheColumnsItsCallersRead) {
    const std::vector<ProcCase> cases = {
        {"SP_USER_MAIN_LIST;1", {{"@ID", 2}}, 1, 1, {"ID", "USERCODE", "DESCRIPTION"}},
        {"SP_USER_MAIN_LIST;1", {{"@ID", QString("2")}}, 1, 1, {"USERCODE"}},
        {"SP_USER_MAIN_LIST",
         {{"@RECORDCOUNT", 100}},
         2,
         100,
         {"ID", "AKTIF", "USERCODE", "PASSWORD", "DESCRIPTION", "ADMIN", "CREATEUSERCODE",
          "CHANGEDATE", "CHANGEUSERID"}},
        {"SP_USER_MAIN_LIST", {{"@USERCODE", QString("kas")}}, 1, 1, {"USERCODE"}},
        {"SP_DEPO_MAIN_LIST;1",
         {{"@ID", 2}},
         1,
         1,
         {"ID", "SUBEID", "MASRAFMERKEZIID", "DEPOKODU", "DEPOADI"}},
        {"SP_DEPO_MAIN_LIST;1", {{"@ID", QString("1")}}, 1, 1, {"ID", "DEPOKODU"}},
        {"SP_DEPO_MAIN_LIST;1", {{"@ISMERKEZ", true}}, 1, -1, {"ID"}},
        {"SP_DEPO_MAIN_LIST;1", {}, 3, 3, {"ID", "SUBEID", "MASRAFMERKEZIID", "DEPOKODU"}},
        {"SP_STOK_MAIN_FIND_ID;1",
         {{"@KOD", QString("ST00001")}},
         1,
         1,
         {"STOKKODU", "STOKID", "MIKTAR", "BIRIM"}},
        {"SP_SETTINGS_LIST;1", {{"@NAME", QString("ISSIFIRFIYATETIKET")}}, 1, 1, {"VALUE"}},
        {"SP_STOK_BARKOD_DOSYA_LIST;1",
         {{"@BARKODTIPID", 1}, {"@BARKODETIKETID", 3}},
         1,
         1,
         {"DOSYADI"}},
        {"SP_STOK_MAIN_BARKOD_LIST;1",
         {{"@BARKOD", QString("ST00001")}},
         1,
         1,
         {"STOKADI", "ID", "GRAMAJ", "FIYAT"}},
        {"SP_POS_PROMOSYON_URUN_KONTROL;1",
         {{"@STOKID", 1}, {"@FIYAT", 205.0}},
         1,
         1,
         {"INDIRIMLIFIYAT", "INDIRIMTUTARI"}},
        {"SP_STOK_BARKOD_ETIKET_LIST;1", {}, 3, 3, {"ID", "ETIKETADI"}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE;1",
         {{"@DEPOID", 2}, {"@ID", QString("1")}},
         1,
         1,
         {"STOKKODU", "STOKADI", "FIYAT", "BARKODTIPID"}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE;1",
         {{"@DEPOID", 2}, {"@RECORDCOUNT", 100}},
         100,
         100,
         {"ID", "BARKOD", "STOKADI"}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE;1", {{"@DEPOID", 2}}, 101, -1, {"ID"}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE;1",
         {{"@DEPOID", 2}, {"@STOKADI", QString("KIYMA")}},
         1,
         -1,
         {"STOKADI"}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE;1",
         {{"@DEPOID", 2}, {"@BARKOD", QString("8690001010010")}},
         1,
         1,
         {"STOKKODU"}},
    };
    db::StoredProc sp(&conn);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proc);
        // Closed before the name changes; refreshParameters then replaces the previous case's
        // parameters.
        sp.close();
        sp.setProcedureName(c.proc);
        sp.refreshParameters();
        for (const auto& p : c.params)
            sp.paramByName(QString::fromUtf8(p.name)).setValue(p.value);
        sp.open();
        EXPECT_GE(sp.recordCount(), c.minRows);
        if (c.maxRows >= 0)
            EXPECT_LE(sp.recordCount(), c.maxRows);
        for (const char* col : c.columns)
            EXPECT_NE(sp.findField(QString::fromUtf8(col)), nullptr) << col;
    }
}

TEST_P(Procedures, ValuesTheProgramReliesOn) {
    db::StoredProc sp(&conn);
    sp.setProcedureName("SP_POS_PROMOSYON_URUN_KONTROL;1");
    sp.refreshParameters();
    sp.paramByName(u"@STOKID").setAsInteger(1);
    sp.paramByName(u"@FIYAT").setAsFloat(205);
    sp.open();
    // The discounted price and the discount add up to the price passed in, 205.
    EXPECT_NEAR(sp.fieldByName(u"INDIRIMLIFIYAT").asFloat(), 174.90, 1e-9);
    EXPECT_NEAR(sp.fieldByName(u"INDIRIMTUTARI").asFloat(), 30.10, 1e-9);

    sp.close();
    sp.setProcedureName("SP_STOK_MAIN_EL_TERMINALI_BROWSE;1");
    sp.refreshParameters();
    sp.paramByName(u"@DEPOID").setAsInteger(2);
    sp.paramByName(u"@ID").setAsString("1");
    sp.open();
    EXPECT_EQ(sp.fieldByName(u"STOKADI").asString(), "Çaykur Rize Çayı 1000 g");
    EXPECT_DOUBLE_EQ(sp.fieldByName(u"FIYAT").asFloat(), 205.0);
    EXPECT_EQ(sp.fieldByName(u"BARKODTIPID").asString(), "1");
}

TEST_P(Procedures, UsersHoldNoClearPassword) {
    db::StoredProc sp(&conn);
    sp.setProcedureName("SP_USER_MAIN_LIST");
    sp.refreshParameters();
    sp.open();
    // Every user row's PASSWORD column must read empty.
    for (sp.first(); !sp.eof(); sp.next())
        EXPECT_EQ(sp.fieldByName(u"PASSWORD").asString(), "");
}

} // namespace
