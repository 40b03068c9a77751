/*
 * Tests FindStokByCode once per database backend, skipping a backend whose test folder is
 * unavailable. SetUp creates the global dmdPrj on that folder's connection string, and TearDown
 * deletes it. The tests check blank codes, code and barcode lookups, and how the result fields are
 * filled. A replaced lookup procedure supplies chosen rows, and a broken procedure makes the
 * database error reach the caller.
 */
#include "core/dmMain.h"
#include "core/untGeneral.h"
#include "tests/support/program_folder.h"

#include <gtest/gtest.h>

namespace {

class Lookup : public ::testing::TestWithParam<DbBackend> {
  protected:
    void SetUp() override {
        // TearDown still runs after a skip; setting dmdPrj back to nullptr leaves no stale pointer
        // behind.
        if (const QString why = folder.unavailableText(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        dmdPrj = new TdmdPrj();
        dmdPrj->ConnMain.setConnectionString(folder.connectionString());
    }
    void TearDown() override {
        delete dmdPrj;
        dmdPrj = nullptr;
    }
    ProgramFolder folder{GetParam()};
};
INSTANTIATE_TEST_SUITE_P(Backends, Lookup, allDbBackends(), dbBackendName);

TEST_P(Lookup, BlankCodeTouchesNoDatabase) {
    // Blank or whitespace-only codes return the defaults ("0", empty, 0) without connecting or
    // running any statement.
    for (const char* code : {"", "   ", "\t \r\n"}) {
        const TBarkodGramaj r = FindStokByCode(QString::fromUtf8(code));
        EXPECT_EQ(r.StokID, "0");
        EXPECT_EQ(r.Barkod, "");
        EXPECT_EQ(r.Miktar, 0);
        EXPECT_EQ(r.Birim, "");
    }
    EXPECT_FALSE(dmdPrj->ConnMain.isConnected());
    EXPECT_EQ(dmdPrj->ConnMain.statementCount(), 0u);
}

TEST_P(Lookup, FoundByCodeOrBarcodeWithTwoStatements) {
    for (const char* code : {"ST00001", "8690001010010"}) {
        const quint64 before = dmdPrj->ConnMain.statementCount();
        const TBarkodGramaj r = FindStokByCode(QString::fromUtf8(code));
        EXPECT_EQ(r.Barkod, "ST00001") << code;
        EXPECT_EQ(r.StokID, "1") << code;
        EXPECT_EQ(r.Miktar, 10000) << code;
        // Each found lookup costs exactly two statements and leaves spDo inactive.
        EXPECT_EQ(dmdPrj->ConnMain.statementCount() - before, 2u);
        EXPECT_FALSE(dmdPrj->spDo.isActive());
    }
    const TBarkodGramaj none = FindStokByCode("NO-SUCH-CODE");
    EXPECT_EQ(none.Barkod, "");
    EXPECT_EQ(none.StokID, "0");
    EXPECT_EQ(none.Miktar, 0);
}

// A procedure of our own in the test's copy shows what reaches "@KOD" and how "MIKTAR" reads.
TEST_P(Lookup, AmountRulesAndTheUntrimmedCode) {
    const QString rows =
        "INSERT INTO T_FIND VALUES ('a', 1, 'A', 2.5, 'KG', 1), ('b', 2, 'B', 0.123456, "
        "'KG', 1), ('c', 3, 'C', 0, 'ADET', 1), ('d', 4, 'D', NULL, NULL, 1), ('e', 5, 'E', "
        "-3, 'KG', 1), ('f', 6, NULL, 7, 'LT', 1), ('g', 7, 'G1', 1, 'ADET', 1), ('g', 8, "
        "'G2', 1, 'ADET', 2), (' h ', 9, 'H', 1, 'ADET', 1)";
    // The first list is for the backend that keeps procedure bodies in SYS_PROCEDURES, the second
    // for the one that defines the procedure as an SQL function.
    folder.execSql(
        {"CREATE TABLE T_FIND (KOD TEXT, STOKID INTEGER, STOKKODU VARCHAR(20), MIKTAR REAL, "
         "BIRIM VARCHAR(10), SIRA INTEGER)",
         rows,
         "UPDATE SYS_PROCEDURES SET BODY = 'SELECT STOKID, STOKKODU, MIKTAR, BIRIM FROM "
         "T_FIND WHERE KOD = @KOD ORDER BY SIRA' WHERE NAME = 'SP_STOK_MAIN_FIND_ID'"},
        {"CREATE TABLE t_find (kod text, stokid integer, stokkodu varchar(20), miktar double "
         "precision, birim varchar(10), sira integer)",
         rows,
         "CREATE OR REPLACE FUNCTION sp_stok_main_find_id(p_kod varchar DEFAULT NULL) RETURNS "
         "SETOF sp_stok_main_find_id_row LANGUAGE sql AS $$ SELECT stokid, stokkodu, miktar, "
         "birim FROM t_find WHERE kod = p_kod ORDER BY sira $$"});
    const struct {
        const char* code;
        const char* barkod;
        const char* stokId;
        qint64 miktar;
        const char* birim;
    } cases[] = {
        {"a", "A", "1", 25000, "KG"},
        {"b", "B", "2", 1235, "KG"},
        {"c", "C", "3", 0, "ADET"},
        {"d", "D", "4", 0, ""},
        {"e", "E", "5", 10000, "KG"},
        {"f", "", "6", 70000, "LT"},      // a row without code: not found, the rest still filled
        {"g", "G1", "7", 10000, "ADET"},  // several rows: the first
        {" h ", "H", "9", 10000, "ADET"}, // blanks reach the procedure
        {"h", "", "0", 0, ""},
    };
    for (const auto& c : cases) {
        const TBarkodGramaj r = FindStokByCode(QString::fromUtf8(c.code));
        EXPECT_EQ(r.Barkod, QString::fromUtf8(c.barkod)) << c.code;
        EXPECT_EQ(r.StokID, QString::fromUtf8(c.stokId)) << c.code;
        EXPECT_EQ(r.Miktar, c.miktar) << c.code;
        EXPECT_EQ(r.Birim, QString::fromUtf8(c.birim)) << c.code;
    }
}

// Expects this scale-label code to resolve to an article with Miktar 12340 and unit KG.
TEST_P(Lookup, ScaleLabelGivesTheWeight) {
    const TBarkodGramaj r = FindStokByCode("2700001012344");
    EXPECT_FALSE(r.Barkod.isEmpty());
    EXPECT_EQ(r.Miktar, 12340);
    EXPECT_EQ(r.Birim, "KG");
}

TEST_P(Lookup, DatabaseErrorsPassToTheCaller) {
    // Removing the parameter definition, or recreating the function without a parameter, makes the
    // call fail; the DbError passes up unchanged.
    folder.execSql(
        {"DELETE FROM SYS_PROCEDURE_PARAMS WHERE PROC = 'SP_STOK_MAIN_FIND_ID'"},
        {"DROP FUNCTION sp_stok_main_find_id",
         "CREATE FUNCTION sp_stok_main_find_id() RETURNS SETOF "
         "sp_stok_main_find_id_row LANGUAGE sql AS $$ SELECT 1, 'A'::varchar, 1.0::float8, "
         "'ADET'::varchar $$"});
    EXPECT_THROW(FindStokByCode("ST00001"), db::DbError);
}

} // namespace
