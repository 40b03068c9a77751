/*
 * Gives Turkish-aware upper-casing and a search key that folds Turkish letters to plain capitals,
 * both as QString functions and as the SQLite functions TR_UPPER and ARAMA_ANAHTARI. One map per
 * code point serves both: mapText applies it to QString text and mapUtf8 to the raw UTF-8 bytes
 * SQLite passes. registerSqliteFunctions must run on a connection before any statement that calls
 * these functions is prepared, which SqliteBackend does right after opening.
 */
#include "platform/db/sqlite_functions.h"

#include <QChar>
#include <QList>

#include <sqlite3.h>
#include <string>
#include <utility>

namespace db {
namespace {

char32_t turkishUpperOf(char32_t c) {
    // ASCII is upper-cased by hand so 'i' becomes the dotted 'İ': "istanbul" gives "İSTANBUL". The
    // dotless 'ı' becomes 'I', and QChar::toUpper handles the rest.
    if (c < 0x80) {
        if (c == U'i')
            return U'İ';
        return c >= U'a' && c <= U'z' ? c - 0x20 : c;
    }
    if (c == U'ı')
        return U'I';
    return QChar::toUpper(c);
}

// What the search key makes of the Turkish letters (db/postgres: arama_anahtari).
constexpr std::pair<char32_t, char32_t> kPlainLetters[] = {
    {U'Ç', U'C'}, {U'ç', U'C'}, {U'Ğ', U'G'}, {U'ğ', U'G'}, {U'İ', U'I'},
    {U'ı', U'I'}, {U'i', U'I'}, {U'Ö', U'O'}, {U'ö', U'O'}, {U'Ş', U'S'},
    {U'ş', U'S'}, {U'Ü', U'U'}, {U'ü', U'U'}, {U'Â', U'A'}, {U'â', U'A'},
    {U'Î', U'I'}, {U'î', U'I'}, {U'Û', U'U'}, {U'û', U'U'}};

// The table comes first, so 'i' becomes 'I' rather than 'İ': "çiğ" gives "CIG".
char32_t searchKeyOf(char32_t c) {
    for (const auto& [letter, plain] : kPlainLetters)
        if (c == letter)
            return plain;
    return turkishUpperOf(c);
}

template <char32_t (*Map)(char32_t)> QString mapText(QStringView text) {
    QString out;
    out.reserve(text.size());
    // Works on UCS-4 so that a character outside the BMP is mapped whole rather than as two
    // halves.
    for (char32_t c : text.toUcs4())
        out += QStringView(QChar::fromUcs4(Map(c)));
    return out;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Maps the characters of UTF-8 text; bytes that are not UTF-8 are kept as they are.
template <char32_t (*Map)(char32_t)> void mapUtf8(const unsigned char* s, int n, std::string& out) {
    out.clear();
    // The 8 spare bytes allow for growth: 'i' takes one byte and 'İ' takes two.
    out.reserve(size_t(n) + 8);
    int i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            appendUtf8(out, Map(b));
            ++i;
            continue;
        }
        const int len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        char32_t c = len == 4 ? b & 0x07 : len == 3 ? b & 0x0F : b & 0x1F;
        // A stray continuation byte (len 0), a cut-off sequence or a bad continuation byte is
        // copied as it is, and the scan moves on by one byte.
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            ok = (s[i + k] & 0xC0) == 0x80;
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        if (!ok) {
            out += char(b);
            ++i;
            continue;
        }
        appendUtf8(out, Map(c));
        i += len;
    }
}

template <char32_t (*Map)(char32_t)>
void sqlFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // NULL in gives NULL out; numbers are read as their text.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const unsigned char* text = sqlite3_value_text(argv[0]);
    // A null text for a non-NULL value means SQLite ran out of memory.
    if (!text) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    // The buffer is reused on each call in a thread; SQLITE_TRANSIENT makes SQLite copy the result
    // before the next call overwrites it.
    thread_local std::string buffer;
    mapUtf8<Map>(text, sqlite3_value_bytes(argv[0]), buffer);
    sqlite3_result_text(ctx, buffer.data(), int(buffer.size()), SQLITE_TRANSIENT);
}

} // namespace

QString turkishUpper(QStringView text) {
    return mapText<turkishUpperOf>(text);
}

QString searchKey(QStringView text) {
    return mapText<searchKeyOf>(text);
}

int registerSqliteFunctions(sqlite3* db) {
    // DETERMINISTIC declares that the same input always gives the same output, which lets SQLite
    // use the functions in indexes and factor out calls.
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function(db, "TR_UPPER", 1, flags, nullptr,
                                     &sqlFunction<turkishUpperOf>, nullptr, nullptr);
    // The second function is registered only when the first succeeded, and the first failing code
    // is returned.
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "ARAMA_ANAHTARI", 1, flags, nullptr,
                                     &sqlFunction<searchKeyOf>, nullptr, nullptr);
    return rc;
}

} // namespace db
