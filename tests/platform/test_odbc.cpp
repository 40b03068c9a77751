// The ODBC backend: the SQL Server dialect's statements by their text and bound values (no
// SQL Server here), the reading of column texts, the real drivers' failures and time-outs, and
// how the socket of a driver's connection is found.
#include "platform/db/connection.h"
#include "platform/db/driver_sockets.h"
#include "platform/db/odbc_dialect.h"
#include "platform/db/stored_proc.h"
#include "tests/support/business_db.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using db::odbc::CatalogRow;
using Values = std::vector<std::optional<QString>>;

// What SQL Server's sp_sproc_columns answers for the article browse (one return-value row,
// names with '@', "NAME;1"), with a neighbour that the '_' wildcard lets in and another
// procedure number.
std::vector<CatalogRow> browseCatalog() {
    // Every row carries the same name with its ';1' number, the way the catalog lists it; the last
    // two rows differ from it in one character or in the number only.
    const QString p = "SP_STOK_MAIN_EL_TERMINALI_BROWSE;1";
    return {
        {"dbo", p, "@RETURN_VALUE", SQL_RETURN_VALUE, SQL_INTEGER, "int", 10},
        {"dbo", p, "@DEPOID", SQL_PARAM_INPUT, SQL_INTEGER, "int", 10},
        {"dbo", p, "@ID", SQL_PARAM_INPUT, SQL_INTEGER, "int", 10},
        {"dbo", p, "@RECORDCOUNT", SQL_PARAM_INPUT, SQL_INTEGER, "int", 10},
        {"dbo", p, "@BARKOD", SQL_PARAM_INPUT, SQL_VARCHAR, "varchar", 20},
        {"dbo", p, "@STOKADI", SQL_PARAM_INPUT, SQL_WVARCHAR, "nvarchar", 50},
        {"dbo", "SP_STOK_MAIN_EL_TERMINALIXBROWSE;1", "@X", SQL_PARAM_INPUT, SQL_INTEGER, "int",
         10},
        {"dbo", "SP_STOK_MAIN_EL_TERMINALI_BROWSE;2", "@Y", SQL_PARAM_INPUT, SQL_INTEGER, "int",
         10},
    };
}

// Resolves the name against the rows with the SQL Server dialect; if nothing matches, the failure
// is recorded and an empty Procedure is returned so the test can go on to its next checks.
db::odbc::Procedure sqlServerProcedure(const QString& name, const std::vector<CatalogRow>& rows) {
    auto proc = db::odbc::makeSqlServerDialect()->procedureFromCatalog(
        db::odbc::parseProcedureName(name), rows);
    EXPECT_TRUE(proc.has_value()) << name.toStdString();
    return proc.value_or(db::odbc::Procedure{});
}

// Only the name of each ParamInfo is set, which is enough for the call statements built below.
std::vector<db::BoundParam> bound(std::initializer_list<std::pair<const char*, QVariant>> values) {
    std::vector<db::BoundParam> out;
    for (const auto& [name, value] : values)
        out.push_back({db::ParamInfo{QString::fromUtf8(name)}, value});
    return out;
}

TEST(SqlServerDialect, ParametersFromTheCatalog) {
    const auto proc = sqlServerProcedure("SP_STOK_MAIN_EL_TERMINALI_BROWSE;1", browseCatalog());
    // Five of the eight rows: the return value, the row whose name matches only under the '_'
    // wildcard and the ';2' row are dropped, and the rest keep the catalog's order.
    ASSERT_EQ(proc.params.size(), 5u); // no return value, no neighbour, no ";2"
    EXPECT_EQ(proc.params[0].name, "@DEPOID");
    EXPECT_EQ(proc.params[0].type, db::DataType::Integer);
    EXPECT_EQ(proc.params[3].name, "@BARKOD");
    EXPECT_EQ(proc.params[3].type, db::DataType::Text);
    EXPECT_EQ(proc.params[3].size, 20);
    EXPECT_EQ(proc.params[4].size, 50);
    // Sizes come from the catalog for text types only; the int parameter gets 0 though its row
    // says 10.
    EXPECT_EQ(proc.params[0].size, 0);

    // Lower case still matches, and ';2' picks the one row of the second procedure number.
    const auto second = sqlServerProcedure("sp_stok_main_el_terminali_browse;2", browseCatalog());
    ASSERT_EQ(second.params.size(), 1u);
    EXPECT_EQ(second.params[0].name, "@Y");

    auto dialect = db::odbc::makeSqlServerDialect();
    // No number 3, a name that is only a prefix, a '%' that is not taken as a wildcard, and a
    // schema other than the rows' 'dbo': each gives no procedure.
    for (const char* missing :
         {"SP_STOK_MAIN_EL_TERMINALI_BROWSE;3", "SP_STOK_MAIN_EL_TERMINALI",
          "SP_STOK_MAIN_EL_TERMINAL%_BROWSE", "other.SP_STOK_MAIN_EL_TERMINALI_BROWSE"})
        EXPECT_FALSE(
            dialect->procedureFromCatalog(db::odbc::parseProcedureName(missing), browseCatalog()))
            << missing;
    // A procedure without parameters still has its return-value row.
    const auto none = sqlServerProcedure("SP_STOK_BARKOD_ETIKET_LIST",
                                         {{"dbo", "SP_STOK_BARKOD_ETIKET_LIST;1", "@RETURN_VALUE",
                                           SQL_RETURN_VALUE, SQL_INTEGER, "int", 10}});
    // A name without ';' is read as number 1, so it matches the single ';1' row.
    EXPECT_TRUE(none.params.empty());
}

// Only the parameters given a value appear in the EXEC, in the catalog's order and spelling, each
// as a '?' whose text goes into values.
TEST(SqlServerDialect, CallsNameOnlyTheSetParametersAndBindEveryValue) {
    const auto browse = sqlServerProcedure("SP_STOK_MAIN_EL_TERMINALI_BROWSE;1", browseCatalog());
    // Text shaped like SQL, used to show that a value reaches only the values list and never the
    // statement text.
    const QString hostile = "x'); DROP TABLE STOK_MAIN; --";
    const struct {
        const char* what;
        db::odbc::Procedure proc;
        std::vector<db::BoundParam> params;
        const char* sql;
        Values values;
    } cases[] = {
        {"article by id",
         browse,
         bound({{"@DEPOID", qlonglong(2)}, {"@ID", QString("1")}}),
         "EXEC [SP_STOK_MAIN_EL_TERMINALI_BROWSE];1 @DEPOID = ?, @ID = ?",
         {"2", "1"}},
        {"in the procedure's order, its own spelling",
         browse,
         bound({{"@stokadi", QString("süt")}, {"@RecordCount", 100}, {"@depoid", 2}}),
         "EXEC [SP_STOK_MAIN_EL_TERMINALI_BROWSE];1 @DEPOID = ?, @RECORDCOUNT = ?, @STOKADI = ?",
         {"2", "100", "süt"}},
        {"text is bound as it is",
         browse,
         bound({{"@BARKOD", hostile}}),
         "EXEC [SP_STOK_MAIN_EL_TERMINALI_BROWSE];1 @BARKOD = ?",
         {hostile}},
        {"null",
         browse,
         bound({{"@ID", QVariant()}}),
         "EXEC [SP_STOK_MAIN_EL_TERMINALI_BROWSE];1 @ID = ?",
         {std::nullopt}},
        {"nothing set", browse, {}, "EXEC [SP_STOK_MAIN_EL_TERMINALI_BROWSE];1", {}},
        {"number and schema",
         sqlServerProcedure("[dbo].[A]]B];2", {{"dbo", "A]B;2", "@P", 1, SQL_BIT, "bit", 1}}),
         bound({{"@P", true}}),
         "EXEC [dbo].[A]]B];2 @P = ?",
         {"1"}},
    };
    // Without a schema the name is bracketed alone and ';N' follows the bracket; a ']' inside the
    // name is doubled again, as in [A]]B].
    auto dialect = db::odbc::makeSqlServerDialect();
    for (const auto& c : cases) {
        const auto call = dialect->callStatement(c.proc, c.params);
        EXPECT_EQ(call.sql, QString::fromUtf8(c.sql)) << c.what;
        EXPECT_EQ(call.values, c.values) << c.what;
    }
}

// Naming a parameter the procedure lacks throws, and so does a catalog parameter name holding
// blanks and ';', even when the caller passes that exact name.
TEST(SqlServerDialect, RefusesUnknownParametersAndOddCatalogNames) {
    auto dialect = db::odbc::makeSqlServerDialect();
    const auto browse = sqlServerProcedure("SP_STOK_MAIN_EL_TERMINALI_BROWSE", browseCatalog());
    EXPECT_THROW(dialect->callStatement(browse, bound({{"@NOPE", 1}})), db::DbError);
    const auto odd = sqlServerProcedure(
        "SP_X", {{"dbo", "SP_X;1", "@A = 1; DROP TABLE T; --", 1, SQL_INTEGER, "int", 10}});
    EXPECT_THROW(dialect->callStatement(odd, bound({{"@A = 1; DROP TABLE T; --", 1}})),
                 db::DbError);
}

// PostgreSQL parameters are shown as '@' plus the upper-case name with a leading 'p_' dropped, so
// 'p_id' becomes '@ID'; the call keeps the catalog's own names in named notation.
TEST(PostgresDialect, NamedNotationWithCastsAndParameterNames) {
    auto dialect = db::odbc::makePostgresDialect();
    const std::vector<CatalogRow> rows = {
        {"public", "sp_items", "p_id", SQL_PARAM_INPUT, SQL_INTEGER, "int4", 10},
        {"public", "sp_items", "kod", SQL_PARAM_INPUT, SQL_VARCHAR, "varchar", 255},
        {"public", "sp_items", "ID", SQL_RESULT_COL, SQL_INTEGER, "int4", 10},
        {"other", "sp_items", "p_z", SQL_PARAM_INPUT, SQL_INTEGER, "int4", 10},
    };
    // The result column row and the row from schema 'other' are left out, leaving two parameters
    // in catalog order.
    const auto proc =
        dialect->procedureFromCatalog(db::odbc::parseProcedureName("SP_ITEMS;1"), rows);
    ASSERT_TRUE(proc);
    ASSERT_EQ(proc->params.size(), 2u);
    EXPECT_EQ(proc->params[0].name, "@ID");
    EXPECT_EQ(proc->params[1].name, "@KOD");
    const auto call = dialect->callStatement(*proc, bound({{"@kod", "A"}, {"@ID", 7}}));
    // Each placeholder is cast to the catalog's type name, and the values follow the catalog's
    // order, not the order they were given in.
    EXPECT_EQ(call.sql, "SELECT * FROM \"public\".\"sp_items\"(\"p_id\" => CAST(? AS int4), "
                        "\"kod\" => CAST(? AS varchar))");
    EXPECT_EQ(call.values, (Values{"7", "A"}));
    // Only number 1 resolves here, so ';2' finds nothing.
    EXPECT_FALSE(dialect->procedureFromCatalog(db::odbc::parseProcedureName("SP_ITEMS;2"), rows));
    // The catalog lookup uses the name in lower case.
    EXPECT_EQ(dialect->catalogQuery(db::odbc::parseProcedureName("Public.SP_Items")).name,
              "sp_items");
}

// Surrounding blanks are trimmed, the number defaults to 1, and a name in brackets or double
// quotes may hold '.' and ';' without splitting; ']]' inside brackets stands for one ']'.
TEST(OdbcValues, ProcedureNames) {
    const struct {
        const char* text;
        const char* schema;
        const char* name;
        int number;
    } cases[] = {
        {"SP_X", "", "SP_X", 1},          {" SP_X;1 ", "", "SP_X", 1},
        {"dbo.SP_X;2", "dbo", "SP_X", 2}, {"[dbo].[SP.X]", "dbo", "SP.X", 1},
        {"\"a;b\".\"c\"", "a;b", "c", 1}, {"[a]].b].[c;d]", "a].b", "c;d", 1},
    };
    for (const auto& c : cases) {
        const auto n = db::odbc::parseProcedureName(QString::fromUtf8(c.text));
        EXPECT_EQ(n.schema, QString::fromUtf8(c.schema)) << c.text;
        EXPECT_EQ(n.name, QString::fromUtf8(c.name)) << c.text;
        EXPECT_EQ(n.number, c.number) << c.text;
    }
    // Empty or blank text, number 0, a number that is not digits and an empty name before ';' all
    // throw.
    for (const char* bad : {"", "  ", "SP_X;0", "SP_X;a", ";1"})
        EXPECT_THROW(db::odbc::parseProcedureName(QString::fromUtf8(bad)), db::DbError) << bad;
}

// Values go out as C locale text whatever the regional settings: '.' for decimals, 1 and 0 for
// booleans, a large double written out in full, dates as yyyyMMdd and date-times as ISO text with
// milliseconds.
TEST(OdbcValues, ParametersAreSentAsCLocaleText) {
    const struct {
        QVariant value;
        std::optional<QString> text;
    } cases[] = {
        {QVariant(), std::nullopt},
        {QVariant(QString()), QString()}, // an empty text is not null
        {true, "1"},
        {false, "0"},
        {qlonglong(-42), "-42"},
        {12.5, "12.5"},
        {0.1, "0.1"},
        {1e20, "100000000000000000000"},
        {QDate(2024, 1, 2), "20240102"},
        {QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6)), "2024-01-02T03:04:05.006"},
        {QString("Çaykur ı İ"), "Çaykur ı İ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::odbc::parameterText(c.value), c.text) << c.value.toString().toStdString();
}

// The third argument is a column name used in the error text; the type check makes sure integers
// arrive as qlonglong and decimals as double, not just as equal values.
TEST(OdbcValues, ColumnTextsReadByTheColumnsType) {
    using T = db::DataType;
    const struct {
        const char* text;
        T type;
        QVariant value;
    } cases[] = {
        {"42", T::Integer, qlonglong(42)},
        {"-9223372036854775808", T::Integer, qlonglong(INT64_MIN)},
        {"12.500000", T::Decimal, 12.5},
        {"1.5E+20", T::Float, 1.5e20},
        {"1", T::Boolean, true},
        {"0", T::Boolean, false},
        {"f", T::Boolean, false},
        {"2024-01-02 03:04:05.000", T::DateTime, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))},
        {"2024-01-02 03:04:05", T::DateTime, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))},
        {"2024-01-02 03:04:05.1239999", T::DateTime,
         QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 123))},
        {"2024-01-02", T::DateTime, QDateTime(QDate(2024, 1, 2), QTime(0, 0))},
        {"2024-01-02", T::Date, QDate(2024, 1, 2)},
        {"03:04:05.0000000", T::Time, QTime(3, 4, 5)},
        {" a ", T::Text, QString(" a ")},
        {"x", T::Unknown, QString("x")},
    };
    // Extra fractional digits are cut, not rounded, so '.1239999' gives 123 ms; a bare date read
    // as DateTime is midnight, and text keeps its blanks.
    for (const auto& c : cases) {
        const QVariant v = db::odbc::valueFromText(QString::fromUtf8(c.text), c.type, "C");
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(v.typeId(), c.value.typeId()) << c.text;
    }
    // A fraction for an integer, a word for a decimal, '2' as a boolean, month 13, a wrong
    // date-time separator and empty text must each throw.
    for (auto [text, type] :
         std::initializer_list<std::pair<const char*, T>>{{"1.5", T::Integer},
                                                          {"x", T::Decimal},
                                                          {"2", T::Boolean},
                                                          {"2024-13-01", T::Date},
                                                          {"2024-01-02X03:04:05", T::DateTime},
                                                          {"", T::Integer}}) {
        try {
            db::odbc::valueFromText(QString::fromUtf8(text), type, "FIYAT");
            ADD_FAILURE() << text;
        } catch (const db::DbError& e) {
            // The error must name the column that was passed in.
            EXPECT_TRUE(e.text().contains("FIYAT")) << e.what();
        }
    }
}

// A TCP port that accepts connections and never answers.
class SilentServer {
  public:
    // Port 0 lets the kernel pick a free loopback port, read back with getsockname; the socket
    // listens but never accepts, so a client's connect completes and then hears nothing.
    SilentServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // On any failure port_ stays 0, which the tests check before use.
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), len) == 0 && listen(fd_, 16) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~SilentServer() { close(fd_); }
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// The socket that a driver opened for a connection is told apart from the process's others: the
// one TCP socket that appeared since the connect started is shut down (once connected, or while
// still connecting); sockets open before, and Unix-domain ones, do not count; with two new TCP
// sockets none is known and none is shut down.
TEST(DriverSockets, ShutsDownOnlyTheOneTcpSocketOpenedWhileConnecting) {
    SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    const auto tcp = [&] {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(silent.port()));
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        return fd;
    };
    // recv returns 0 only at end of stream, as after a shutdown; an open silent socket gives -1
    // with MSG_DONTWAIT instead of blocking.
    const auto isShutDown = [](int fd) {
        char c;
        return recv(fd, &c, 1, MSG_DONTWAIT) == 0;
    };
    const struct {
        const char* what;
        int tcpBefore, tcpDuring;
        bool unixDuring, connected, shutDown;
    } cases[] = {
        {"one, connected", 0, 1, false, true, true},
        {"one, still connecting", 0, 1, false, false, true},
        {"one beside older and Unix-domain ones", 1, 1, true, true, true},
        {"two", 0, 2, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> before, during, others;
        for (int i = 0; i < c.tcpBefore; ++i)
            before.push_back(tcp());
        // Created after the older sockets, and connecting() is called before the new ones open, so
        // only sockets from here on are candidates.
        db::DriverSockets sockets;
        sockets.connecting();
        for (int i = 0; i < c.tcpDuring; ++i)
            during.push_back(tcp());
        if (c.unixDuring) {
            int pair[2];
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
            others = {pair[0], pair[1]};
        }
        // Skipping connected() shuts down while the connect is still marked as running.
        if (c.connected)
            sockets.connected();
        sockets.shutDown();
        for (int fd : during)
            EXPECT_EQ(isShutDown(fd), c.shutDown);
        for (const auto& fds : {before, others})
            for (int fd : fds)
                EXPECT_FALSE(isShutDown(fd));
        // Every descriptor is closed at the end so each case starts without leftovers from the one
        // before.
        sockets.disconnected();
        for (const auto& fds : {before, during, others})
            for (int fd : fds)
                close(fd);
    }
}

// Opens a connection that is expected to fail and returns the error's text; elapsedMs, when given,
// receives the time until the throw. A successful open is a test failure and yields an empty
// string.
QString openError(const QString& connectionString, int connectTimeout,
                  qint64* elapsedMs = nullptr) {
    db::Connection conn;
    conn.setConnectionString(connectionString);
    conn.setConnectionTimeout(connectTimeout);
    QElapsedTimer t;
    t.start();
    try {
        conn.open();
    } catch (const db::DbError& e) {
        if (elapsedMs)
            *elapsedMs = t.elapsed();
        EXPECT_FALSE(conn.isConnected());
        return e.text();
    }
    ADD_FAILURE() << "connected: " << connectionString.toStdString();
    return {};
}

TEST(OdbcDrivers, ConnectionFailuresGiveTheDriversTextWithoutThePassword) {
    // Port 1 on loopback refuses the connection, so the driver's own message, with its SQLSTATE,
    // must follow the fixed prefix.
    const QString refused = openError(
        "Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;User ID=sa;Password=Gizli-Parola-42", 5);
    EXPECT_TRUE(refused.startsWith("Veri tabanına bağlanılamadı:")) << refused.toStdString();
    // Class 08 is the SQLSTATE class for connection errors.
    EXPECT_TRUE(refused.contains("[08")) << refused.toStdString(); // the SQLSTATE
    // A driver name that is not installed: the text must name it or carry IM002.
    const QString noDriver =
        openError("Provider=MSDASQL;Driver={Yok Böyle Sürücü};PWD=Gizli-Parola-42", 5);
    EXPECT_TRUE(noDriver.contains("Yok Böyle Sürücü") || noDriver.contains("IM002"))
        << noDriver.toStdString();
    // Neither text may contain the start of the password from the connection string.
    for (const QString& text : {refused, noDriver})
        EXPECT_FALSE(text.contains("Gizli")) << text.toStdString();
}

// Without TDS 7.4 FreeTDS waits for ever on a silent server; the login time-out ends it.
TEST(OdbcDrivers, LoginTimeoutEndsTheWaitForASilentServer) {
    SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    const QString port = QString::number(silent.port());
    // The SQL Server style string and the PostgreSQL string both point at the silent port.
    const QString strings[] = {
        "Provider=SQLOLEDB.1;Data Source=127.0.0.1," + port + ";User ID=sa;Password=p",
        "Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=" + port +
            ";Database=x;UID=u;PWD=p",
    };
    for (const QString& s : strings) {
        qint64 ms = 0;
        // The string's own Connect Timeout of 2 s must win over the 60 s given to the connection.
        const QString text = openError(s + ";Connect Timeout=2", 60, &ms);
        EXPECT_TRUE(text.startsWith("Veri tabanına bağlanılamadı:")) << text.toStdString();
        EXPECT_LT(ms, 30000) << s.toStdString(); // the 60 s of the connection did not apply
    }
}

TEST(OdbcDrivers, CommandTimeoutStopsTheCallAndTheConnectionGoesOn) {
    if (postgresConnectionString().isEmpty())
        GTEST_SKIP() << postgresUnavailableText().toStdString();
    PostgresDatabase pg(false);
    ASSERT_TRUE(pg.isValid());
    // pg_sleep makes the call last p_seconds; the function is then reached through the '@SECONDS'
    // name.
    pg.exec({"CREATE FUNCTION sp_sleep(p_seconds float8 DEFAULT 0) RETURNS TABLE (\"X\" integer) "
             "LANGUAGE sql AS $$ SELECT 1 FROM pg_sleep(p_seconds) $$"});
    db::Connection conn;
    conn.setConnectionString(pg.connectionString());
    db::StoredProc sp(&conn);
    sp.setProcedureName("SP_SLEEP;1");
    sp.refreshParameters();
    // One second against a thirty second sleep, so the call must be cut off.
    sp.setCommandTimeout(1);
    sp.paramByName(u"@SECONDS").setAsFloat(30);
    try {
        sp.open();
        FAIL() << "no time-out";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.text(), "Komut zaman aşımına uğradı: SP_SLEEP;1");
    }
    // The same StoredProc and connection run again without sleeping and return the row, showing
    // the time-out left the connection usable.
    sp.paramByName(u"@SECONDS").setAsFloat(0);
    sp.open();
    EXPECT_EQ(sp.fieldByName(u"X").asInteger(), 1);
}

// The connection keeps a procedure's parameter list after its first refresh, so a lookup is
// one round trip; it reads the list again once it has connected again.
TEST(OdbcDrivers, ParameterListKeptForTheSessionAndReadAgainAfterReconnecting) {
    if (postgresConnectionString().isEmpty())
        GTEST_SKIP() << postgresUnavailableText().toStdString();
    PostgresDatabase pg(false);
    ASSERT_TRUE(pg.isValid());
    // First version with one parameter; its list is what the connection keeps.
    pg.exec({"CREATE FUNCTION sp_x(p_a integer DEFAULT NULL) RETURNS TABLE (\"A\" integer) "
             "LANGUAGE sql AS $$ SELECT p_a $$"});
    db::Connection conn;
    conn.setConnectionString(pg.connectionString());
    db::StoredProc sp(&conn);
    auto names = [&] {
        sp.setProcedureName("SP_X;1");
        sp.refreshParameters();
        QStringList out;
        for (const auto& p : sp.parameters())
            out << p.name();
        return out.join(' ');
    };
    EXPECT_EQ(names(), "@A");
    // A different argument list makes PostgreSQL create a second function beside the first, so the
    // old one-argument version is dropped afterwards.
    pg.exec({"CREATE OR REPLACE FUNCTION sp_x(p_a integer DEFAULT NULL, p_b integer DEFAULT NULL) "
             "RETURNS TABLE (\"A\" integer) LANGUAGE sql AS $$ SELECT p_a + p_b $$",
             "DROP FUNCTION sp_x(integer)"});
    // Still one name: the list read before is kept while the session lasts.
    EXPECT_EQ(names(), "@A");
    conn.close();
    // After close, the next refresh reads the catalog again and sees the new parameter.
    EXPECT_EQ(names(), "@A @B");
}

} // namespace
