#include "platform/db/connection.h"
#include "platform/db/connection_string.h"
#include "platform/db/stored_proc.h"
#include "platform/os/regional.h"
#include "tests/support/business_db.h"
#include "tests/support/sqlite_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A small database of our own with procedures: rows of the SQLite database, functions of
// PostgreSQL.
class DbLayer : public ::testing::TestWithParam<DbBackend> {
  protected:
    void SetUp() override {
        os::setRegionalSettings(os::turkishRegionalSettings());
        if (GetParam() == DbBackend::PostgreSQL) {
            if (postgresConnectionString().isEmpty())
                GTEST_SKIP() << postgresUnavailableText().toStdString();
            pg = std::make_unique<PostgresDatabase>(false);
            ASSERT_TRUE(pg->isValid());
            pg->exec({
                "CREATE TABLE items (id integer, kod varchar(20), fiyat numeric(21,6), aktif "
                "boolean, tarih timestamp, note varchar(50))",
                "INSERT INTO items VALUES (1, 'A1', 12.5, true, '2024-03-05 14:07:09', NULL), "
                "(2, 'B2', 0.1, false, '2024-03-05 00:00:00', 'x'), (3, 'A3', NULL, NULL, NULL, "
                "NULL)",
                "CREATE TYPE sp_items_row AS (\"ID\" integer, \"KOD\" varchar(20), \"FIYAT\" "
                "numeric(21,6), \"AKTIF\" boolean, \"TARIH\" timestamp, \"NOTE\" varchar(50))",
                "CREATE FUNCTION sp_items(p_id integer DEFAULT NULL, p_kod varchar DEFAULT NULL, "
                "p_recordcount integer DEFAULT NULL) RETURNS SETOF sp_items_row LANGUAGE sql AS $$ "
                "SELECT id, kod, fiyat, aktif, tarih, note FROM items WHERE (p_id IS NULL OR id = "
                "p_id) AND (p_kod IS NULL OR kod LIKE p_kod || '%') ORDER BY id LIMIT "
                "p_recordcount $$",
                "CREATE FUNCTION sp_echo(p_text text DEFAULT NULL) RETURNS TABLE (\"T\" text, "
                "\"K\" text) LANGUAGE sql AS $$ SELECT p_text, pg_typeof(p_text)::text $$",
            });
            conn.setConnectionString(pg->connectionString());
            return;
        }
        path = dir.filePath("fixture.sqlite");
        execSql(
            path,
            {
                "CREATE TABLE SYS_PROCEDURES (NAME TEXT PRIMARY KEY COLLATE NOCASE, BODY TEXT NOT "
                "NULL)",
                "CREATE TABLE SYS_PROCEDURE_PARAMS (PROC TEXT NOT NULL COLLATE NOCASE, ORDINAL "
                "INTEGER "
                "NOT NULL, NAME TEXT NOT NULL, TYPE TEXT NOT NULL, SIZE INTEGER NOT NULL DEFAULT "
                "0, "
                "PRIMARY KEY (PROC, ORDINAL))",
                "CREATE TABLE ITEMS (ID INTEGER, KOD VARCHAR(20), FIYAT DECIMAL(21,6), AKTIF BIT, "
                "TARIH DATETIME, NOTE VARCHAR(50))",
                "INSERT INTO ITEMS VALUES (1, 'A1', 12.5, 1, '2024-03-05 14:07:09', NULL)",
                "INSERT INTO ITEMS VALUES (2, 'B2', 0.1, 0, '2024-03-05 00:00:00', 'x')",
                "INSERT INTO ITEMS VALUES (3, 'A3', NULL, NULL, NULL, NULL)",
                "INSERT INTO SYS_PROCEDURES VALUES ('SP_ITEMS', 'SELECT ID, KOD, FIYAT, AKTIF, "
                "TARIH, "
                "NOTE FROM ITEMS WHERE (@ID IS NULL OR ID = @ID) AND (@KOD IS NULL OR KOD LIKE "
                "@KOD || "
                "''%'') ORDER BY ID LIMIT COALESCE(@RECORDCOUNT, -1)')",
                "INSERT INTO SYS_PROCEDURE_PARAMS VALUES ('SP_ITEMS', 1, '@ID', 'integer', 0)",
                "INSERT INTO SYS_PROCEDURE_PARAMS VALUES ('SP_ITEMS', 2, '@KOD', 'varchar', 20)",
                "INSERT INTO SYS_PROCEDURE_PARAMS VALUES ('SP_ITEMS', 3, '@RECORDCOUNT', "
                "'integer', 0)",
                "INSERT INTO SYS_PROCEDURES VALUES ('SP_ECHO', 'SELECT @TEXT AS T, typeof(@TEXT) "
                "AS K')",
                "INSERT INTO SYS_PROCEDURE_PARAMS VALUES ('SP_ECHO', 1, '@TEXT', 'varchar', 100)",
            });
        conn.setConnectionString("Provider=SQLite;Data Source=" + path);
    }
    void TearDown() override {
        conn.close();
        os::clearRegionalSettingsOverride();
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<PostgresDatabase> pg;
    db::Connection conn;
};
INSTANTIATE_TEST_SUITE_P(Backends, DbLayer, allDbBackends(), dbBackendName);

TEST_P(DbLayer, RefreshGivesDeclaredParametersAndUnsetOnesAreLeftOut) {
    db::StoredProc sp(&conn);
    sp.setProcedureName("SP_ITEMS;1");
    sp.refreshParameters();
    ASSERT_EQ(sp.parameters().size(), 3u);
    EXPECT_EQ(sp.parameters()[0].name(), "@ID");
    EXPECT_FALSE(sp.parameters()[0].isAssigned());
    EXPECT_EQ(sp.findParam(u"@kod"), &sp.paramByName(u"@KOD")); // letter case ignored
    EXPECT_EQ(sp.findParam(u"@NOPE"), nullptr);
    EXPECT_THROW(sp.paramByName(u"@NOPE"), db::DbError);

    sp.open(); // nothing set: every row
    EXPECT_EQ(sp.recordCount(), 3);
    sp.close();
    sp.paramByName(u"@kod").setAsString("A");
    sp.open();
    EXPECT_EQ(sp.recordCount(), 2);
    sp.close();
    sp.paramByName(u"@RECORDCOUNT").setAsInteger(1);
    sp.open();
    EXPECT_EQ(sp.recordCount(), 1);
    sp.close();

    // A fresh refresh drops the values again.
    sp.refreshParameters();
    sp.open();
    EXPECT_EQ(sp.recordCount(), 3);
}

TEST_P(DbLayer, ProcedureNumberNamesTheSameProcedure) {
    db::StoredProc sp(&conn);
    for (const char* name : {"SP_ITEMS", "SP_ITEMS;1", "sp_items;1"}) {
        sp.setProcedureName(name);
        sp.refreshParameters();
        sp.open();
        EXPECT_EQ(sp.recordCount(), 3) << name;
        sp.close();
    }
    sp.setProcedureName("SP_ITEMS;2");
    EXPECT_THROW(sp.refreshParameters(), db::DbError);
    sp.setProcedureName("SP_MISSING;1");
    try {
        sp.refreshParameters();
        FAIL();
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().contains("SP_MISSING")) << e.what();
    }
}

TEST_P(DbLayer, FieldsReadByTheirTypesAndNullsAsEmptyOrZero) {
    db::StoredProc sp(&conn);
    sp.setProcedureName("SP_ITEMS;1");
    sp.refreshParameters();
    sp.open();
    EXPECT_EQ(sp.fieldByName(u"id").dataType(), db::DataType::Integer);
    EXPECT_EQ(sp.fieldByName(u"KOD").size(), 20);
    EXPECT_EQ(sp.fieldByName(u"FIYAT").asString(), "12,5");
    EXPECT_DOUBLE_EQ(sp.fieldByName(u"FIYAT").asFloat(), 12.5);
    EXPECT_EQ(sp.fieldByName(u"FIYAT").asInteger(), 12); // banker's rounding
    EXPECT_EQ(sp.fieldByName(u"AKTIF").asString(), "True");
    EXPECT_EQ(sp.fieldByName(u"TARIH").asString(), "05.03.2024 14:07:09");
    EXPECT_TRUE(sp.fieldByName(u"NOTE").isNull());
    EXPECT_EQ(sp.fieldByName(u"NOTE").asString(), "");
    EXPECT_THROW(sp.fieldByName(u"MISSING"), db::DbError);
    sp.next();
    EXPECT_EQ(sp.fieldByName(u"FIYAT").asString(), "0,1");
    EXPECT_EQ(sp.fieldByName(u"AKTIF").asString(), "False");
    EXPECT_EQ(sp.fieldByName(u"TARIH").asString(), "05.03.2024"); // midnight: date only
    sp.next();
    EXPECT_EQ(sp.fieldByName(u"FIYAT").asString(), "");
    EXPECT_EQ(sp.fieldByName(u"FIYAT").asFloat(), 0);
    EXPECT_EQ(sp.fieldByName(u"AKTIF").asInteger(), 0);
    EXPECT_FALSE(sp.eof());
    sp.next();
    EXPECT_TRUE(sp.eof());
}

TEST_P(DbLayer, EmptyResultReadsEmptyTextAndZero) {
    db::StoredProc sp(&conn);
    sp.setProcedureName("SP_ITEMS;1");
    sp.refreshParameters();
    sp.paramByName(u"@ID").setAsInteger(99);
    sp.open();
    EXPECT_EQ(sp.recordCount(), 0);
    EXPECT_TRUE(sp.eof());
    EXPECT_EQ(sp.fieldByName(u"KOD").asString(), "");
    EXPECT_EQ(sp.fieldByName(u"ID").asInteger(), 0);
}

TEST_P(DbLayer, ValuesAreBoundNeverPasted) {
    db::StoredProc sp(&conn);
    sp.setProcedureName("SP_ECHO");
    sp.refreshParameters();
    const QString hostile = "x'); DROP TABLE ITEMS; --";
    sp.paramByName(u"@TEXT").setAsString(hostile);
    sp.open();
    EXPECT_EQ(sp.fieldByName(u"T").asString(), hostile);
    EXPECT_EQ(sp.fieldByName(u"K").asString(), "text");
    sp.close();
    sp.setProcedureName("SP_ITEMS");
    sp.refreshParameters();
    sp.open();
    EXPECT_EQ(sp.recordCount(), 3);
}

TEST_P(DbLayer, StatementsAreCountedAndConnectionOpensOnDemand) {
    EXPECT_FALSE(conn.isConnected());
    db::StoredProc sp(&conn);
    sp.setProcedureName("SP_ITEMS;1");
    sp.refreshParameters();
    sp.open();
    EXPECT_TRUE(conn.isConnected());
    EXPECT_EQ(conn.statementCount(), 2u);
}

TEST(DbConnection, BadConnectionStringsGiveClearErrors) {
    const struct {
        const char* text;
        const char* mentions;
    } cases[] = {
        {"", "Provider"},
        {"Provider=Nope.1;Data Source=x", "Nope.1"},
        {"Provider=SQLite;Data Source=/nonexistent/dir/x.sqlite", "/nonexistent/dir/x.sqlite"},
        {"Provider=SQLite", "Data Source"},
        {"Provider=SQLite;Data Source=/etc/hostname;Password=secret", "/etc/hostname"},
    };
    for (const auto& c : cases) {
        db::Connection conn;
        conn.setConnectionString(QString::fromUtf8(c.text));
        try {
            conn.open();
            ADD_FAILURE() << c.text;
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.mentions))) << e.what();
            EXPECT_FALSE(e.text().contains("secret")) << e.what();
        }
        EXPECT_FALSE(conn.isConnected());
    }
}

TEST(DbConnectionString, ReadsAndWritesOleDbStrings) {
    const struct {
        const char* text;
        const char* key;
        const char* value;
    } cases[] = {
        {"Provider=SQLOLEDB.1;Data Source=srv\\inst;Initial Catalog=db", "data source",
         "srv\\inst"},
        {" Provider = SQLite ; Data Source = a b.sqlite ", "DATA SOURCE", "a b.sqlite"},
        {"Password=\"p;w=d\";User ID=u", "Password", "p;w=d"},
        {"Password='it''s';User ID=u", "Password", "it's"},
        {"Password=\"say \"\"hi\"\"\"", "Password", "say \"hi\""},
        {"a=1;;b=2;a=3", "a", "3"},
        {"Provider=first;Provider=second", "Provider", "first"},
        {"Application Name=\" padded \"", "Application Name", " padded "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::ConnectionString(QString::fromUtf8(c.text)).value(QString::fromUtf8(c.key)),
                  QString::fromUtf8(c.value))
            << c.text;

    for (const char* v : {"plain", "a;b", "k=v", "it's", "say \"hi\"", " x ", "both ' and \""}) {
        const QString value = QString::fromUtf8(v);
        const QString text =
            "Provider=SQLite;" + db::ConnectionString::pair("Application Name", value);
        const db::ConnectionString back(text);
        EXPECT_EQ(back.value(u"Application Name"), value) << text.toStdString();
        EXPECT_EQ(back.value(u"Provider"), "SQLite") << text.toStdString();
        EXPECT_EQ(back.pairs().size(), 2u) << text.toStdString();
    }
}

} // namespace
