#pragma once
#include <QString>

struct sqlite3;

// Text functions of the embedded database. Its generated columns, indexes and procedures use
// them, so every connection that writes to it or runs its procedures registers them first.
namespace db {

// Upper case by Turkish rules: i -> İ, ı -> I, every other character by Unicode's simple
// upper-case mapping (é -> É, ç -> Ç). Two texts match without regard to letter case when
// their upper cases are equal. SQL: TR_UPPER(text).
QString turkishUpper(QStringView text);

// The search key: ç ğ ı i ö ş ü â î û and their capitals (İ, I) become the plain letters, then
// the text is upper-cased as above. SQL: ARAMA_ANAHTARI(text).
QString searchKey(QStringView text);

// Registers TR_UPPER and ARAMA_ANAHTARI (deterministic; NULL gives NULL). Returns an SQLite
// result code.
int registerSqliteFunctions(sqlite3* db);

} // namespace db
