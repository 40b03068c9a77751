#pragma once
#include "platform/db/backend.h"

namespace db {

// The embedded database: a SQLite file whose procedures are rows of SYS_PROCEDURES (one
// statement using @NAME parameters) and SYS_PROCEDURE_PARAMS.
std::unique_ptr<Backend> openSqliteBackend(const QString& path, int connectTimeoutSec);

} // namespace db
