#pragma once
#include "platform/db/backend.h"
#include "platform/db/connection_string.h"

namespace db {

// What an OLE DB connection string becomes for the ODBC driver manager.
struct OdbcTarget {
    QString connectionString; // "key=value;" pairs, ending with ';'
    int loginTimeoutSec = 0;  // 0: the driver's own
};

// "SQLOLEDB", "SQLOLEDB.1", "SQLNCLI*", "MSOLEDBSQL*": SQL Server through FreeTDS.
bool isSqlServerProvider(QStringView provider);
// "MSDASQL", "MSDASQL.1": an ODBC connection string passed through.
bool isOdbcProvider(QStringView provider);

// The FreeTDS keys for a SQL Server provider's string. Throws DbError (never with the
// password).
OdbcTarget sqlServerOdbcTarget(const ConnectionString& oledb, int connectTimeoutSec);
// The keys other than Provider, with the OLE DB names of the usual ones mapped.
OdbcTarget msdasqlOdbcTarget(const ConnectionString& oledb, int connectTimeoutSec);

// "key=value;" with the value trimmed and braced only when it needs braces (a value already in
// braces stays as it is). FreeTDS reads a braced value up to "};" and keeps "}}" as it is, so
// a value holding "};" is refused.
QString odbcPair(const QString& key, const QString& value);

// A session that has not talked to the server for this long is probed before it is used again:
// the server may have restarted meanwhile, and the drivers learn that only from the next call.
constexpr int kIdleProbeMs = 1000;

// A driver call waits at most its time-out (the login time-out, the command time-out, 30 s for
// a parameter list) and this much more, whatever the driver does: the drivers' own time-outs end
// the calls of a server that answers, this ends those of one that does not. A time-out of 0
// waits without a limit.
constexpr int kDriverGraceSec = 3;

// Connects through the driver manager and picks the dialect by the server's DBMS name. A
// session found dead is opened again before its next use; procedure parameter lists are kept
// for the session. A session whose call passed its limit is given up (the call fails with the
// time-out's text) and the next call opens a new one.
std::unique_ptr<Backend> openOdbcBackend(const OdbcTarget& target);

} // namespace db
