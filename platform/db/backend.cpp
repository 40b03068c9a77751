/*
 * Opens the backend that a connection string's Provider names, and gives every backend a default
 * cursor. openBackend parses the string and picks SQLite, SQL Server over ODBC, or generic ODBC.
 * It throws DbError when the provider is missing or unknown, or when an SQLite string has no data
 * source.
 */
#include "platform/db/backend.h"

#include "platform/db/connection_string.h"
#include "platform/db/odbc_backend.h"
#include "platform/db/sqlite_backend.h"
#include "platform/os/paths.h"

#include <QDir>

namespace db {

std::unique_ptr<Cursor> Backend::openCursor(const QString& procName,
                                            const std::vector<BoundParam>& params,
                                            int commandTimeoutSec) {
    // The default cursor runs the whole procedure through execute and wraps the finished result,
    // so every row is read before the first one is handed out.
    return resultCursor(execute(procName, params, commandTimeoutSec));
}

std::unique_ptr<Backend> openBackend(const QString& connectionString, int connectTimeoutSec) {
    const ConnectionString cs(connectionString);
    // The provider is trimmed, and the SQLite test ignores case, so " sqlite " also opens SQLite.
    const QString provider = cs.value(u"Provider").trimmed();
    if (provider.isEmpty())
        throw DbError(QStringLiteral("Bağlantı cümlesinde sağlayıcı (Provider) belirtilmemiş."));
    if (provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0) {
        // A relative path is appended to executableDir() with no separator added: "data.db"
        // becomes executableDir() + "data.db".
        QString path = cs.value(u"Data Source");
        if (path.isEmpty())
            throw DbError(QStringLiteral("Bağlantı cümlesinde veri kaynağı (Data Source) yok."));
        // A relative database file lies in the program's folder.
        if (QDir::isRelativePath(path))
            path = os::executableDir() + path;
        return openSqliteBackend(path, connectTimeoutSec);
    }
    // SQL Server is tested before generic ODBC, so a provider that passes both tests gets the SQL
    // Server mapping.
    if (isSqlServerProvider(provider))
        return openOdbcBackend(sqlServerOdbcTarget(cs, connectTimeoutSec));
    if (isOdbcProvider(provider))
        return openOdbcBackend(msdasqlOdbcTarget(cs, connectTimeoutSec));
    throw DbError(QStringLiteral("Bilinmeyen veri tabanı sağlayıcısı: %1").arg(provider));
}

} // namespace db
