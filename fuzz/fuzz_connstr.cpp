// The OLE DB connection-string reader and writer, and the ODBC strings made from them.
#include "platform/db/connection_string.h"
#include "platform/db/odbc_backend.h"

#include <cstddef>
#include <cstdint>

namespace {

void require(bool condition) {
    if (!condition)
        __builtin_trap();
}

// Either an ODBC string that ends with ';' or a DbError.
template <typename Make> void mapsOrRefuses(Make make) {
    try {
        const db::OdbcTarget t = make();
        require(t.connectionString.endsWith(u';'));
        require(t.loginTimeoutSec >= 0);
    } catch (const db::DbError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const db::ConnectionString cs(text);
    for (const auto& [key, value] : cs.pairs())
        require(!key.isEmpty() && key == key.trimmed());

    // What the writer gives reads back the same.
    const db::ConnectionString back(cs.toString());
    require(back.pairs() == cs.pairs());

    mapsOrRefuses([&] { return db::sqlServerOdbcTarget(cs, 15); });
    mapsOrRefuses([&] { return db::msdasqlOdbcTarget(cs, 15); });
    return 0;
}
