#pragma once
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

// The backends that suites touching the business database run against: the SQLite demo
// database and PostgreSQL over ODBC.
enum class DbBackend { SQLite, PostgreSQL };

inline auto allDbBackends() {
    return ::testing::Values(DbBackend::SQLite, DbBackend::PostgreSQL);
}
std::string dbBackendName(const ::testing::TestParamInfo<DbBackend>& info);
void PrintTo(DbBackend backend, std::ostream* out);

// The PostgreSQL server of the test run (scripts/with_postgres.sh sets PILVONEX_PG_CONNSTR),
// holding the demo database; empty when there is none.
QString postgresConnectionString();
// Why the PostgreSQL instances skip.
QString postgresUnavailableText();

// A database of its own on the test run's PostgreSQL, dropped at the end: a copy of the demo
// database, or an empty one. Not valid when there is no server.
class PostgresDatabase {
  public:
    explicit PostgresDatabase(bool withDemoData = true);
    ~PostgresDatabase();
    PostgresDatabase(const PostgresDatabase&) = delete;
    PostgresDatabase& operator=(const PostgresDatabase&) = delete;

    bool isValid() const { return !name_.isEmpty(); }
    QString name() const { return name_; }
    QString connectionString() const; // OLE DB, Provider=MSDASQL
    // Runs statements on this database; fails the test on an error.
    void exec(const QStringList& statements) const;

  private:
    QString name_;
};

// Runs statements through ODBC on the database of an OLE DB MSDASQL connection string; fails
// the test and gives false on an error.
bool execOdbc(const QString& connectionString, const QStringList& statements);
// The first column of the first row of a SELECT run the same way; fails the test without one.
QString queryOdbc(const QString& connectionString, const QString& select);
