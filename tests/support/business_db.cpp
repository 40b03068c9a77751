/*
 * Test-support helpers for running suites on both backends: they name the parameterized instances,
 * read the PostgreSQL server from the environment, and run SQL over ODBC on a connection opened
 * for each call. All SQL goes through runOdbc. execOdbc ignores the results, and queryOdbc reads
 * the first column of the first row. PostgresDatabase connects to the "postgres" database and
 * creates a uniquely named database there, either empty or copied from the database named in the
 * server's connection string. Its destructor drops that database, and exec and connectionString
 * point at it.
 */
#include "tests/support/business_db.h"

#include "platform/db/connection_string.h"
#include "platform/db/odbc_backend.h"

#include <QCoreApplication>

#include <atomic>
#include <functional>
#include <sql.h>
#include <sqlext.h>

// Any value other than SQLite is named PostgreSQL.
std::string dbBackendName(const ::testing::TestParamInfo<DbBackend>& info) {
    return info.param == DbBackend::SQLite ? "SQLite" : "PostgreSQL";
}

void PrintTo(DbBackend backend, std::ostream* out) {
    *out << (backend == DbBackend::SQLite ? "SQLite" : "PostgreSQL");
}

QString postgresConnectionString() {
    return qEnvironmentVariable("PILVONEX_PG_CONNSTR");
}

QString postgresUnavailableText() {
    return QStringLiteral("PostgreSQL is not available: PILVONEX_PG_CONNSTR is not set (run the "
                          "tests through scripts/with_postgres.sh)");
}

namespace {

QString withDatabase(const QString& connectionString, const QString& database) {
    db::ConnectionString cs(connectionString);
    cs.setValue(QStringLiteral("Database"), database);
    return cs.toString();
}

// Embedded double quotes are doubled, so a"b becomes "a""b".
QString quoted(const QString& identifier) {
    return '"' + QString(identifier).replace('"', "\"\"") + '"';
}

// Only the first diagnostic record is read; the buffers start zeroed, so a failed SQLGetDiagRec
// yields empty text.
std::string diagnostic(SQLSMALLINT type, SQLHANDLE h) {
    SQLCHAR state[6] = {}, text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &length);
    return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text);
}

// Runs the statements on a connection of its own; onResult sees each statement after it has
// run. False when one failed.
bool runOdbc(const QString& connectionString, const QStringList& statements,
             const std::function<void(SQLHSTMT)>& onResult) {
    // A failed statement does not stop the later ones; ok only records that one failed.
    bool ok = true;
    const QString odbc =
        db::msdasqlOdbcTarget(db::ConnectionString(connectionString), 15).connectionString;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // ODBC 3 must be declared on the environment before a connection handle can be allocated from
    // it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    if (SQL_SUCCEEDED(SQLDriverConnectW(dbc, nullptr, (SQLWCHAR*)odbc.utf16(), SQL_NTS, nullptr, 0,
                                        nullptr, SQL_DRIVER_NOPROMPT))) {
        for (const QString& s : statements) {
            SQLHSTMT stmt = SQL_NULL_HSTMT;
            SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
            const SQLRETURN rc = SQLExecDirectW(stmt, (SQLWCHAR*)s.utf16(), SQL_NTS);
            // SQL_NO_DATA counts as success, as an UPDATE or DELETE matching no rows returns it.
            ok = ok && (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA);
            EXPECT_TRUE(SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
                << diagnostic(SQL_HANDLE_STMT, stmt) << " in: " << s.toStdString();
            // onResult runs only on success and before the handle is freed, so it can still fetch
            // rows.
            if (SQL_SUCCEEDED(rc) && onResult)
                onResult(stmt);
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        }
        SQLDisconnect(dbc);
    } else {
        ok = false;
        ADD_FAILURE() << diagnostic(SQL_HANDLE_DBC, dbc);
    }
    // Reached on both paths, so the handles are freed even when connecting failed.
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return ok;
}

} // namespace

bool execOdbc(const QString& connectionString, const QStringList& statements) {
    return runOdbc(connectionString, statements, {});
}

QString queryOdbc(const QString& connectionString, const QString& select) {
    QString value;
    bool found = false;
    runOdbc(connectionString, {select}, [&](SQLHSTMT stmt) {
        // With no row, found stays false and the expectation below fails the test.
        if (!SQL_SUCCEEDED(SQLFetch(stmt)))
            return;
        SQLWCHAR buffer[1024];
        SQLLEN length = 0;
        // The buffer length is in bytes, as is the returned length, hence the division by
        // sizeof(SQLWCHAR).
        if (SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_WCHAR, buffer, sizeof buffer, &length))) {
            found = true;
            // A NULL value counts as found and gives an empty string.
            if (length != SQL_NULL_DATA)
                value = QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer),
                                           qsizetype(length / sizeof(SQLWCHAR)));
        }
    });
    EXPECT_TRUE(found) << "no row: " << select.toStdString();
    return value;
}

PostgresDatabase::PostgresDatabase(bool withDemoData) {
    const QString server = postgresConnectionString();
    if (server.isEmpty())
        return;
    // The process id and counter keep names apart across processes and within one, e.g.
    // pilvonex_t4242_1, then pilvonex_t4242_2.
    static std::atomic<int> counter{0};
    const QString name =
        QStringLiteral("pilvonex_t%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    // The loaded demo database is the template; no test connects to it, as a template must not
    // have sessions while it is copied.
    const QString demo = db::ConnectionString(server).value(u"Database");
    const QString create =
        withDemoData
            ? QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(quoted(name), quoted(demo))
            : QStringLiteral("CREATE DATABASE %1").arg(quoted(name));
    // name_ is set only when the create succeeded, so isValid stays false otherwise and the
    // destructor drops nothing.
    if (execOdbc(withDatabase(server, QStringLiteral("postgres")), {create}))
        name_ = name;
}

PostgresDatabase::~PostgresDatabase() {
    // WITH (FORCE) ends sessions still open on the database so the drop is not refused.
    if (isValid())
        execOdbc(withDatabase(postgresConnectionString(), QStringLiteral("postgres")),
                 {QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted(name_))});
}

QString PostgresDatabase::connectionString() const {
    return withDatabase(postgresConnectionString(), name_);
}

void PostgresDatabase::exec(const QStringList& statements) const {
    execOdbc(connectionString(), statements);
}
