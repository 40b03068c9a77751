#pragma once
#include "platform/db/cursor.h"
#include "platform/db/types.h"

#include <memory>

namespace db {

// One open session with a database server. Backends: the embedded SQLite database and ODBC.
class Backend {
  public:
    virtual ~Backend() = default;
    // Declared parameters of a procedure ("NAME" or "NAME;1"), as the server reports them. A
    // backend may keep what it read for the session; `fresh` asks the server again. Throws
    // DbError when the procedure does not exist.
    virtual std::vector<ParamInfo> procedureParameters(const QString& procName, bool fresh) = 0;
    // Runs the procedure with the parameters that were set; the others take the procedure's
    // defaults. Values are always bound, never pasted into SQL text. A call that fails because
    // the procedure changed since its parameters were read is made once more with a fresh list.
    virtual ResultData execute(const QString& procName, const std::vector<BoundParam>& params,
                               int commandTimeoutSec) = 0;
    // Runs the procedure like execute, for reading its result a number of rows at a time. By
    // default the whole result is read first.
    virtual std::unique_ptr<Cursor> openCursor(const QString& procName,
                                               const std::vector<BoundParam>& params,
                                               int commandTimeoutSec);
};

// Opens a backend for an OLE DB connection string. Throws DbError with a clear text
// (never the password).
std::unique_ptr<Backend> openBackend(const QString& connectionString, int connectTimeoutSec);

} // namespace db
