# Writes a C++ header holding the SQL files as raw string literals.
# cmake -DOUT=<header> -DSCHEMA=<schema.sql> -DPROCEDURES=<procedures.sql> -P embed_sql.cmake
file(READ "${SCHEMA}" SCHEMA_SQL)
file(READ "${PROCEDURES}" PROCEDURES_SQL)
string(FIND "${SCHEMA_SQL}${PROCEDURES_SQL}" ")pilvonex_sql" clash)
if(NOT clash EQUAL -1)
    message(FATAL_ERROR "SQL text contains the raw string delimiter")
endif()
file(CONFIGURE OUTPUT "${OUT}" @ONLY CONTENT [=[
// Generated from db/schema.sql and db/procedures.sql; do not edit.
#pragma once

namespace embedded_sql {
inline constexpr char schema[] = R"pilvonex_sql(@SCHEMA_SQL@)pilvonex_sql";
inline constexpr char procedures[] = R"pilvonex_sql(@PROCEDURES_SQL@)pilvonex_sql";
} // namespace embedded_sql
]=])
