/*
 * Exercises the database layer over SQLite and PostgreSQL. The DbLayer fixture builds the same
 * items data and two procedures in each backend, as rows of procedure tables in a temporary SQLite
 * file or as PostgreSQL functions, and points a db::Connection at it. Each parameterised test
 * drives a StoredProc in a fixed order: name, refreshParameters, parameter values, open, field
 * reads, close. Regional settings are forced to the Turkish set in SetUp and cleared in TearDown,
 * so number and date text is fixed. Further tests cover Turkish case folding, out-of-memory in a
 * child process, bad connection strings and OLE DB strings.
 */
#include "platform/db/connection.h"
#include "platform/db/connection_string.h"
#include "platform/db/sqlite_functions.h"
#include "platform/db/stored_proc.h"
#include "platform/os/regional.h"
#include "tests/support/business_db.h"
#include "tests/support/sqlite_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

// A small database of our own with procedures: rows of the SQLite database, functions of
// PostgreSQL.
class DbLayer : public ::testing::TestWithParam<DbBackend> {
  protected:
    void SetUp() override {
        // The Turkish regional settings give field text a ',' decimal and dd.MM.yyyy dates, which
        // the expected strings below depend on.
        os::setRegionalSettings(os::turkishRegionalSettings());
        if (GetParam() == DbBackend::PostgreSQL) {
            // The PostgreSQL run is skipped when no server connection string is configured.
            if (postgresConnectionString().isEmpty())
                GTEST_SKIP() << postgresUnavailableText().toStdString();
            pg = std::make_unique<PostgresDatabase>(false);
            ASSERT_TRUE(pg->isValid());
            // Function arguments default to NULL so an unset parameter means no filter. LIMIT NULL
            // means no limit in PostgreSQL, matching LIMIT COALESCE(@RECORDCOUNT, -1) on the
            // SQLite side. The composite type gives the result upper-case column names, as SQLite
            // has.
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
        // In SQLite a procedure is a SYS_PROCEDURES row whose body uses @-named parameters. Its
        // parameters are SYS_PROCEDURE_PARAMS rows ordered by ORDINAL, and NOCASE collation lets
        // names match in any letter case. The doubled quotes inside the INSERT text store one
        // quote in the body.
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
        // The connection is only configured here, not opened.
        // StatementsAreCountedAndConnectionOpensOnDemand depends on that.
        conn.setConnectionString("Provider=SQLite;Data Source=" + path);
    }
    void TearDown() override {
        conn.close();
        os::clearRegionalSettingsOverride();
    }

    // conn is declared last, so it is destroyed first, before pg and dir, which hold the database
    // it uses.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<PostgresDatabase> pg;
    db::Connection conn;
};
// Every DbLayer test runs once per backend from allDbBackends, named by dbBackendName.
INSTANTIATE_TEST_SUITE_P(Backends, DbLayer, allDbBackends(), dbBackendName);

// All three declared parameters come back unassigned, and an unassigned one leaves its NULL
// default in force. With @kod "A" the prefix match finds A1 and A3, giving 2 rows. Adding
// @RECORDCOUNT 1 then cuts that to 1.
TEST_P(DbLayer, RefreshGivesDeclaredParametersAndUnsetOnesAreLeftOut) {
    db::StoredProc sp(&conn);
    sp.setProcedureName("SP_ITEMS;1");
    sp.refreshParameters();
    ASSERT_EQ(sp.parameters().size(), 3u);
    EXPECT_EQ(sp.parameters()[0].name(), "@ID");
    EXPECT_FALSE(sp.parameters()[0].isAssigned());
    // findParam gives a pointer, nullptr when absent, while paramByName gives a reference and
    // throws DbError. Equal addresses show both reach the same entry despite different letter
    // case.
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

// A ";1" suffix and any letter case name the same procedure. ";2" names none, so the refresh
// throws, and a missing procedure's error carries its name.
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
    // Row 3 has NULL in every column but ID and KOD. A null reads as "" through asString and as 0
    // through the numeric getters.
    EXPECT_EQ(sp.fieldByName(u"FIYAT").asString(), "");
    EXPECT_EQ(sp.fieldByName(u"FIYAT").asFloat(), 0);
    EXPECT_EQ(sp.fieldByName(u"AKTIF").asInteger(), 0);
    // eof turns true only once next moves past the third row, not while the last row is current.
    EXPECT_FALSE(sp.eof());
    sp.next();
    EXPECT_TRUE(sp.eof());
}

// With @ID 99 no row matches. The fields are still known by name, and reading them at eof gives ""
// and 0 instead of throwing.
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

// The text holds a quote, a ';' and a SQL comment. It must come back unchanged with type "text".
// If it were pasted into the statement, it would end the string and run a DROP. The later SP_ITEMS
// call finding 3 rows shows ITEMS still exists.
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

// A procedure changed on the server between two calls on one connection: the call is right.
// A call that no longer fits the kept parameter list reads it again and is made once more; a
// parameter that the kept list lacks is looked up again.
TEST_P(DbLayer, ProcedureChangedOnTheServerBetweenTwoCalls) {
    const bool postgres = GetParam() == DbBackend::PostgreSQL;
    // Declares SP_ITEMS again with an @ID of the given type and the search parameter's name.
    auto redefine = [&](const char* idType, const char* kod) {
        const QString k = QString::fromUtf8(kod);
        // PostgreSQL drops and recreates the function with the new @ID type and search parameter
        // name. SQLite replaces the parameter rows and rewrites the body. Both bodies compare ids
        // as text, so an integer or a varchar @ID finds the same row.
        if (postgres) {
            pg->exec({"DROP FUNCTION sp_items",
                      QStringLiteral(
                          "CREATE FUNCTION sp_items(p_id %1 DEFAULT NULL, p_%2 varchar DEFAULT "
                          "NULL) RETURNS SETOF sp_items_row LANGUAGE sql AS $$ SELECT id, kod, "
                          "fiyat, aktif, tarih, note FROM items WHERE (p_id IS NULL OR id::text = "
                          "p_id::text) AND (p_%2 IS NULL OR kod LIKE p_%2 || '%') ORDER BY id $$")
                          .arg(QString::fromUtf8(idType), k.toLower())});
            return;
        }
        execSql(path, {"DELETE FROM SYS_PROCEDURE_PARAMS WHERE PROC = 'SP_ITEMS'",
                       QStringLiteral("INSERT INTO SYS_PROCEDURE_PARAMS VALUES ('SP_ITEMS', 1, "
                                      "'@ID', '%1', %2), ('SP_ITEMS', 2, '@%3', 'varchar', 20)")
                           .arg(QString::fromUtf8(idType))
                           .arg(QString::fromUtf8(idType) == "varchar" ? 20 : 0)
                           .arg(k),
                       QStringLiteral("UPDATE SYS_PROCEDURES SET BODY = 'SELECT ID, KOD, FIYAT, "
                                      "AKTIF, TARIH, NOTE FROM ITEMS WHERE (@ID IS NULL OR "
                                      "CAST(ID AS TEXT) = CAST(@ID AS TEXT)) AND (@%1 IS NULL OR "
                                      "KOD LIKE @%1 || ''%'') ORDER BY ID' WHERE NAME = 'SP_ITEMS'")
                           .arg(k)});
    };
    db::StoredProc sp(&conn);
    // Each call closes, names, refreshes, sets exactly one parameter and opens. The other
    // parameter stays unassigned and so does not filter.
    auto call = [&](const char* param, const QVariant& value) {
        sp.close();
        sp.setProcedureName("SP_ITEMS;1");
        sp.refreshParameters();
        sp.paramByName(QString::fromUtf8(param)).setValue(value);
        sp.open();
        return sp.recordCount();
    };
    EXPECT_EQ(call("@KOD", "A"), 2);
    EXPECT_EQ(call("@ID", 2), 1);

    redefine("varchar", "KOD");
    // The value 2 is still set as an integer after @ID became varchar. The count of 1, with KOD
    // "B2", shows it reaches the text comparison as "2".
    EXPECT_EQ(call("@ID", 2), 1) << "@ID became a text";
    EXPECT_EQ(sp.fieldByName(u"KOD").asString(), "B2");
    EXPECT_EQ(call("@KOD", "A"), 2);

    redefine("integer", "KODU");
    // @KODU exists only in the redefined procedure, so finding it shows the parameter list came
    // from the server again.
    EXPECT_EQ(call("@KODU", "B"), 1) << "@KOD was renamed @KODU";
    EXPECT_EQ(sp.fieldByName(u"KOD").asString(), "B2");
    try {
        // After the rename, @KOD is absent from the list that refreshParameters reads. paramByName
        // throws DbError whose text starts with the not-found message and the name.
        call("@KOD", "A");
        ADD_FAILURE() << "@KOD is gone";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().startsWith("Parametre bulunamadı: @KOD")) << e.what();
    }
    EXPECT_EQ(call("@ID", 1), 1);
    EXPECT_EQ(sp.fieldByName(u"KOD").asString(), "A1");
}

TEST_P(DbLayer, StatementsAreCountedAndConnectionOpensOnDemand) {
    EXPECT_FALSE(conn.isConnected());
    db::StoredProc sp(&conn);
    sp.setProcedureName("SP_ITEMS;1");
    sp.refreshParameters();
    sp.open();
    EXPECT_TRUE(conn.isConnected());
    // The connection opens on the first statement. refreshParameters and open are the two
    // statements counted.
    EXPECT_EQ(conn.statementCount(), 2u);
}

TEST(DbFoldings, TurkishUpperCaseAndTheSearchKey) {
    const struct {
        const char* text;
        const char* upper;
        const char* key;
    } cases[] = {
        {"tıs01", "TIS01", "TIS01"},
        {"tis01", "TİS01", "TIS01"},
        {"Kİyma", "KİYMA", "KIYMA"},
        {"Nescafé", "NESCAFÉ", "NESCAFÉ"},
        {"çğıiöşüâîû", "ÇĞIİÖŞÜÂÎÛ", "CGIIOSUAIU"},
        {"ÇĞIİÖŞÜÂÎÛ", "ÇĞIİÖŞÜÂÎÛ", "CGIIOSUAIU"},
        {"straße 5%_", "STRAßE 5%_", "STRAßE 5%_"}, // ß has no simple upper case
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(db::turkishUpper(QString::fromUtf8(c.text)), QString::fromUtf8(c.upper))
            << c.text;
        EXPECT_EQ(db::searchKey(QString::fromUtf8(c.text)), QString::fromUtf8(c.key)) << c.text;
    }
}

// Out of memory while a result is read gives a Turkish error, and the program goes on. Runs in
// a child process of its own whose address space is limited.
TEST(DbMemory, OutOfMemoryWhileReadingGivesATurkishError) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    // Without the variable, the test reruns only itself in a child process that has the variable
    // set, and checks the child's result. The address-space limit below therefore never applies to
    // the parent's run.
    if (!qEnvironmentVariableIsSet("PILVONEX_LOW_MEMORY_CHILD")) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PILVONEX_LOW_MEMORY_CHILD", "1");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=DbMemory.OutOfMemoryWhileReadingGivesATurkishError"});
        ASSERT_TRUE(child.waitForFinished(240000));
        const QString out = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        // A skipped test also exits with 0, so the output must report one passed test.
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("big.sqlite");
    // SP_BIG yields @ROWS rows from a recursive CTE, each with a 200-character zero-padded text.
    // Memory grows with the row count.
    execSql(path, {"CREATE TABLE SYS_PROCEDURES (NAME TEXT PRIMARY KEY, BODY TEXT NOT NULL)",
                   "CREATE TABLE SYS_PROCEDURE_PARAMS (PROC TEXT, ORDINAL INTEGER, NAME TEXT, TYPE "
                   "TEXT, SIZE INTEGER)",
                   "INSERT INTO SYS_PROCEDURES VALUES ('SP_BIG', 'WITH RECURSIVE R (N) AS (SELECT "
                   "1 UNION ALL SELECT N + 1 FROM R WHERE N < @ROWS) SELECT N, printf(''%0200d'', "
                   "N) AS T FROM R')",
                   "INSERT INTO SYS_PROCEDURE_PARAMS VALUES ('SP_BIG', 1, '@ROWS', 'integer', 0)"});
    db::Connection conn;
    conn.setConnectionString("Provider=SQLite;Data Source=" + path);
    db::StoredProc sp(&conn);
    auto call = [&](int rows) {
        sp.close();
        sp.setProcedureName("SP_BIG;1");
        sp.refreshParameters();
        sp.paramByName(u"@ROWS").setAsInteger(rows);
        sp.open();
        return sp.recordCount();
    };
    // A small call before the limit is set shows the procedure itself works.
    EXPECT_EQ(call(10), 10);
    // About 300 MB more than now; 20 million rows need several GB.
    QFile status("/proc/self/status");
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    const auto size = QRegularExpression("VmSize:\\s+(\\d+) kB").match(status.readAll());
    ASSERT_TRUE(size.hasMatch());
    // VmSize is the current virtual size in kB. The limit adds 300000 kB and converts to bytes:
    // 500000 kB gives (500000 + 300000) × 1024 = 819200000 bytes.
    const rlim_t limit = (size.captured(1).toULongLong() + 300'000) * 1024;
    const rlimit rl{limit, limit};
    // RLIMIT_AS caps the total address space, so allocations beyond it fail inside this process.
    ASSERT_EQ(setrlimit(RLIMIT_AS, &rl), 0);
    try {
        call(20'000'000);
        ADD_FAILURE() << "20 million rows read";
    } catch (const db::DbError& e) {
        // Either the out-of-memory error or the general procedure error is accepted, and both must
        // start with the call's name.
        EXPECT_TRUE(e.text().startsWith("Bellek yetersiz: SP_BIG;1") ||
                    e.text().startsWith("Saklı yordam çalıştırılamadı (SP_BIG;1)"))
            << e.what();
    }
    // After the failure the procedure must not be left active. A small call under the same limit
    // must then succeed.
    EXPECT_FALSE(sp.isActive());
    EXPECT_EQ(call(10), 10);
}

// Opening each bad string must throw a DbError naming the missing key, the unknown provider or the
// path. The connection must stay closed, and the password must never appear.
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

// Reading rules: keys ignore case and outer blanks, and quoted values of either kind unescape
// doubled quotes. Empty pairs are skipped. The last duplicate wins, except Provider, where the
// first wins.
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

    // Each written pair must read back to the same value, leave the Provider pair intact and add
    // exactly one pair.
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
