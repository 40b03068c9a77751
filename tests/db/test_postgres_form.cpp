// The PostgreSQL form of the business database (db/postgres) gives the fields that the SQLite
// form gives, call for call, through the access layer: names, types, sizes and texts.
#include "platform/db/connection.h"
#include "platform/db/sqlite_functions.h"
#include "platform/db/stored_proc.h"
#include "platform/os/regional.h"
#include "tests/support/business_db.h"
#include "tests/support/program_folder.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// One named parameter of a call. The name keeps its @ prefix, and the QVariant's own type (int,
// text, double, bool) is what the access layer receives, so the same number given as 2 and as "2"
// makes two different calls.
struct Param {
    const char* name;
    QVariant value;
};

// One stored-procedure call, compared as a unit between the two databases. The name, with or
// without ";1", is passed to setProcedureName as it stands, and an empty params list names no
// parameter at all.
struct Call {
    const char* proc;
    std::vector<Param> params;
};

// Appends a check digit. The digits are weighted 3, 1, 3, ... from the right, and the new digit
// tops the sum up to a multiple of ten. For "270000101234" the products are 12, 3, 6, 1, 0, 1, 0,
// 0, 0, 0, 21, 2, the sum is 46, and "4" is appended. The outer % 10 turns a sum that is already a
// multiple of ten into 0 rather than 10.
QString ean(const QString& digits) {
    int sum = 0, weight = 3;
    // weight = 4 - weight swaps 3 and 1 on each step.
    for (auto it = digits.crbegin(); it != digits.crend(); ++it, weight = 4 - weight)
        sum += it->digitValue() * weight;
    return digits + QString::number((10 - sum % 10) % 10);
}

// Label for SCOPED_TRACE so that a failure names its call, e.g. "SP_DEPO_MAIN_LIST;1
// @ISMERKEZ=true". A call with no parameters is just the procedure name.
QString describe(const Call& c) {
    QString s = QString::fromUtf8(c.proc);
    for (const Param& p : c.params)
        s += QStringLiteral(" %1=%2").arg(QString::fromUtf8(p.name), p.value.toString());
    return s;
}

// Every column's name, type and size, then every row's texts; or the error's Turkish text up
// to the server's own message.
QStringList fields(db::Connection& conn, const Call& c) {
    // A fresh StoredProc per call, so that no value set for one call carries into the next.
    db::StoredProc sp(&conn);
    sp.setProcedureName(QString::fromUtf8(c.proc));
    // The values are assigned only after refreshParameters has filled the list that paramByName
    // searches. Parameters the call does not name keep what that refresh gave them.
    sp.refreshParameters();
    for (const Param& p : c.params)
        sp.paramByName(QString::fromUtf8(p.name)).setValue(p.value);
    try {
        // Only open is guarded. A DbError here becomes the single line of the result, and both
        // databases must give the same text before the first colon: "A: B" compares as "error: A".
        sp.open();
    } catch (const db::DbError& e) {
        return {QStringLiteral("error: ") + e.text().section(u':', 0, 0)};
    }
    QStringList out;
    // Column lines come first, with the data type as its enum's integer, so a difference in a
    // column's name, type or size shows even when the result has no rows.
    for (int i = 0; i < sp.fieldCount(); ++i) {
        const db::Field& f = sp.field(i);
        out << QStringLiteral("%1 type %2 size %3")
                   .arg(f.fieldName())
                   .arg(int(f.dataType()))
                   .arg(f.size());
    }
    // Then one line per row, the fields' texts joined by " | ", so the row count and every value's
    // text are compared too.
    for (; !sp.eof(); sp.next()) {
        QStringList row;
        for (int i = 0; i < sp.fieldCount(); ++i)
            row << sp.field(i).asString();
        out << row.join(QStringLiteral(" | "));
    }
    return out;
}

TEST(PostgresForm, SameFieldsAsTheSqliteForm) {
    // Without a configured PostgreSQL server the test is skipped rather than failed, and the
    // support code's text is given as the reason.
    if (postgresConnectionString().isEmpty())
        GTEST_SKIP() << postgresUnavailableText().toStdString();
    // Both connections run with the Turkish regional settings, which are cleared again at the end
    // of the test.
    os::setRegionalSettings(os::turkishRegionalSettings());
    ProgramFolder sqlite(DbBackend::SQLite);
    PostgresDatabase postgres;
    ASSERT_TRUE(postgres.isValid());
    db::Connection lite, pg;
    lite.setConnectionString(sqlite.connectionString());
    pg.setConnectionString(postgres.connectionString());

    // Codes and names with Turkish and accented letters.
    sqlite.execSql({"INSERT INTO STOK_MAIN (ID, STOKKODU, STOKADI, BIRIMID, BARKODTIPID) VALUES "
                    "(9001, 'TIS01', 'Nescafé Gold 100 g', 1, 1), "
                    "(9002, 'KİT01', 'ÉCLAIR Çikolatalı', 1, 1)"});
    // The same two rows go into each database, with lower-case table and column names on the
    // PostgreSQL side. The dotted capital İ in the second code and the accented letters in the
    // names are what the later letter-case calls search for.
    postgres.exec({"INSERT INTO stok_main (id, stokkodu, stokadi, birimid, barkodtipid) VALUES "
                   "(9001, 'TIS01', 'Nescafé Gold 100 g', 1, 1), "
                   "(9002, 'KİT01', 'ÉCLAIR Çikolatalı', 1, 1)"});

    // By the rule in ean this is "2700001012344", a 13-digit code whose check digit is correct.
    const QString kiyma1234 = ean("270000101234");
    QString badCheck = kiyma1234;
    // Raises the check digit (index 12) by one, wrapping 9 to 0. Here 4 becomes 5, giving
    // "2700001012345": the same code with a wrong check digit.
    badCheck[12] = QChar('0' + (kiyma1234[12].digitValue() + 1) % 10);
    const std::vector<Call> calls = {
        {"SP_STOK_MAIN_FIND_ID;1", {{"@KOD", "ST00001"}}},
        {"SP_STOK_MAIN_FIND_ID;1", {{"@KOD", "st00001"}}},
        {"SP_STOK_MAIN_FIND_ID;1", {{"@KOD", " 8690001010010\t\r\n"}}},
        {"SP_STOK_MAIN_FIND_ID;1", {{"@KOD", ean("868000000004")}}},
        {"SP_STOK_MAIN_FIND_ID;1", {{"@KOD", kiyma1234}}},
        {"SP_STOK_MAIN_FIND_ID;1", {{"@KOD", ean("270000100000")}}},
        {"SP_STOK_MAIN_FIND_ID;1", {{"@KOD", ean("270000199999")}}},
        {"SP_STOK_MAIN_FIND_ID;1", {{"@KOD", badCheck}}},
        {"SP_STOK_MAIN_FIND_ID;1", {{"@KOD", "2700001"}}},
        {"SP_STOK_MAIN_FIND_ID;1", {{"@KOD", ean("279999901000")}}},
        {"SP_STOK_MAIN_FIND_ID;1", {{"@KOD", "27x0001012344"}}},
        {"SP_STOK_MAIN_FIND_ID;1", {{"@KOD", ""}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE;1", {{"@DEPOID", 2}, {"@ID", 1}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE;1", {{"@DEPOID", 2}, {"@ID", "1"}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE;1", {{"@DEPOID", 3}, {"@ID", 5}}}, // no price there
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE;1", {{"@DEPOID", 1}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE;1", {{"@DEPOID", 3}, {"@RECORDCOUNT", 7}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE;1", {{"@DEPOID", 1}, {"@RECORDCOUNT", "7"}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE;1", {{"@DEPOID", 1}, {"@RECORDCOUNT", 0}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE", {{"@STOKADI", "ÇAYKUR"}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE", {{"@STOKADI", "caykur"}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE", {{"@STOKADI", "kıyma"}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE", {{"@STOKADI", "KİYMA"}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE", {{"@STOKADI", " rize çayı "}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE", {{"@STOKADI", "s_t"}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE", {{"@STOKADI", "yokboyleurun"}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE", {{"@BARKOD", "86900010"}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE", {{"@BARKOD", "st0000"}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE", {{"@BARKOD", "8680%4"}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE",
         {{"@DEPOID", 2}, {"@BARKOD", "869"}, {"@STOKADI", "süt"}}},
        {"SP_STOK_MAIN_BARKOD_LIST;1", {{"@BARKOD", "ST00001"}}},
        {"SP_STOK_MAIN_BARKOD_LIST;1", {{"@BARKOD", "8690001010010"}}},
        {"SP_STOK_MAIN_BARKOD_LIST;1", {{"@BARKOD", ean("868000000004")}}},
        {"SP_STOK_MAIN_BARKOD_LIST;1", {{"@BARKOD", "2700001"}}},
        {"SP_STOK_MAIN_BARKOD_LIST;1", {{"@BARKOD", ""}}},
        {"SP_POS_PROMOSYON_URUN_KONTROL;1", {{"@STOKID", 1}, {"@FIYAT", 205.0}}},
        {"SP_POS_PROMOSYON_URUN_KONTROL;1", {{"@STOKID", 1}, {"@FIYAT", 180.0}}},
        {"SP_POS_PROMOSYON_URUN_KONTROL;1", {{"@STOKID", 1}, {"@FIYAT", 174.9}}},
        {"SP_POS_PROMOSYON_URUN_KONTROL;1", {{"@STOKID", 10}, {"@FIYAT", 40.0}}},
        {"SP_POS_PROMOSYON_URUN_KONTROL;1", {{"@STOKID", 10}, {"@FIYAT", 33.33}}},
        {"SP_POS_PROMOSYON_URUN_KONTROL;1", {{"@STOKID", 2}, {"@FIYAT", 100.0}}},
        {"SP_POS_PROMOSYON_URUN_KONTROL;1", {{"@STOKID", 1}}},
        {"SP_USER_MAIN_LIST;1", {{"@ID", 2}}},
        {"SP_USER_MAIN_LIST;1", {{"@ID", "2"}}},
        {"SP_USER_MAIN_LIST;1", {{"@ID", 99}}},
        {"SP_USER_MAIN_LIST", {}},
        {"SP_USER_MAIN_LIST", {{"@RECORDCOUNT", 1}}},
        {"SP_USER_MAIN_LIST", {{"@DESCRIPTION", "yılmaz"}}},
        {"SP_USER_MAIN_LIST", {{"@DESCRIPTION", "AYŞE"}}},
        {"SP_USER_MAIN_LIST", {{"@USERCODE", "adm"}}},
        {"SP_USER_MAIN_LIST", {{"@USERCODE", "DMIN"}}},
        {"SP_DEPO_MAIN_LIST;1", {}},
        {"SP_DEPO_MAIN_LIST;1", {{"@ISMERKEZ", true}}},
        {"SP_DEPO_MAIN_LIST;1", {{"@ISMERKEZ", false}}},
        {"SP_DEPO_MAIN_LIST;1", {{"@ID", "2"}}},
        {"SP_DEPO_MAIN_LIST;1", {{"@ID", 0}}},
        {"SP_SETTINGS_LIST;1", {{"@NAME", "issifirfiyatetiket"}}},
        {"SP_SETTINGS_LIST;1", {{"@NAME", "YOK"}}},
        {"SP_SETTINGS_LIST;1", {}},
        {"SP_STOK_BARKOD_ETIKET_LIST;1", {}},
        {"SP_STOK_BARKOD_DOSYA_LIST;1", {{"@BARKODTIPID", 1}, {"@BARKODETIKETID", 3}}},
        {"SP_STOK_BARKOD_DOSYA_LIST;1", {{"@BARKODTIPID", 3}, {"@BARKODETIKETID", 3}}},
        {"SP_STOK_BARKOD_DOSYA_LIST;1", {{"@BARKODETIKETID", 1}}},
        // Turkish letter case for codes: ı is the small I, i the small İ.
        {"SP_STOK_MAIN_FIND_ID;1", {{"@KOD", "tıs01"}}},
        {"SP_STOK_MAIN_FIND_ID;1", {{"@KOD", "TIS01"}}},
        {"SP_STOK_MAIN_FIND_ID;1", {{"@KOD", "tis01"}}},
        {"SP_STOK_MAIN_FIND_ID;1", {{"@KOD", "kit01"}}},
        {"SP_STOK_MAIN_FIND_ID;1", {{"@KOD", "KIT01"}}},
        {"SP_STOK_MAIN_BARKOD_LIST;1", {{"@BARKOD", "tıs01"}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE", {{"@BARKOD", "tıs"}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE", {{"@BARKOD", "Kİ"}}},
        {"SP_SETTINGS_LIST;1", {{"@NAME", "ıssıfırfıyatetıket"}}},
        // Names: accented capitals, and the search key's plain letters.
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE", {{"@STOKADI", "NESCAFÉ"}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE", {{"@STOKADI", "nescafé gold"}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE", {{"@STOKADI", "nescafe"}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE", {{"@STOKADI", "éclair çikolatali"}}},
        // A text for a number parameter is converted, or the call fails.
        {"SP_USER_MAIN_LIST;1", {{"@ID", "abc"}}},
        {"SP_USER_MAIN_LIST;1", {{"@ID", ""}}},
        {"SP_USER_MAIN_LIST;1", {{"@ID", "1.0"}}},
        {"SP_USER_MAIN_LIST;1", {{"@ID", "2147483648"}}},
        {"SP_USER_MAIN_LIST;1", {{"@ID", " 2 "}}},
        {"SP_USER_MAIN_LIST;1", {{"@ID", "+2"}}},
        {"SP_USER_MAIN_LIST;1", {{"@ID", 2.0}}},
        {"SP_USER_MAIN_LIST;1", {{"@ID", 1.5}}},
        {"SP_DEPO_MAIN_LIST;1", {{"@ID", "abc"}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE;1", {{"@DEPOID", 2}, {"@ID", "abc"}}},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE;1", {{"@DEPOID", 1}, {"@RECORDCOUNT", "x"}}},
        {"SP_POS_PROMOSYON_URUN_KONTROL;1", {{"@STOKID", 1}, {"@FIYAT", "abc"}}},
        {"SP_POS_PROMOSYON_URUN_KONTROL;1", {{"@STOKID", "1"}, {"@FIYAT", " 205 "}}},
    };
    // SQLite's lines are the expectation and PostgreSQL's are the actual result.
    for (const Call& c : calls) {
        SCOPED_TRACE(describe(c).toStdString());
        const QStringList expected = fields(lite, c);
        const QStringList actual = fields(pg, c);
        // A size difference is reported, but the loop still compares the common prefix, so the
        // first line that differs is shown as well.
        EXPECT_EQ(actual.size(), expected.size());
        for (qsizetype i = 0; i < std::min(expected.size(), actual.size()); ++i) {
            // SQLite knows no type for a computed column of an empty result.
            static const QRegularExpression unknown(QStringLiteral(" type 0 "));
            QString a = actual[i];
            // Where SQLite reports type 0, whatever type number PostgreSQL gives is rewritten to 0
            // before the comparison, so "X type 6 size 0" becomes "X type 0 size 0". Every other
            // line must match exactly.
            if (expected[i].contains(unknown))
                a.replace(QRegularExpression(QStringLiteral(" type \\d+ ")), " type 0 ");
            if (a != expected[i]) {
                ADD_FAILURE() << "line " << i << "\n  SQLite:     " << expected[i].toStdString()
                              << "\n  PostgreSQL: " << actual[i].toStdString();
                // Only the first differing line of a call is reported, because one shifted column
                // would make every later line differ.
                break;
            }
        }
    }
    os::clearRegionalSettingsOverride();
}

// The two foldings of the embedded database are those of the PostgreSQL form, letter for
// letter, over the Latin, Greek and Cyrillic blocks.
TEST(PostgresForm, SameFoldingsAsTheSqliteForm) {
    if (postgresConnectionString().isEmpty())
        GTEST_SKIP() << postgresUnavailableText().toStdString();
    PostgresDatabase postgres;
    ASSERT_TRUE(postgres.isValid());
    // Printable ASCII; Latin-1 Supplement through Latin Extended-B; Greek; Cyrillic with its
    // supplement; and Latin Extended Additional. All of these lie below 0x10000.
    const std::pair<char32_t, char32_t> blocks[] = {
        {0x20, 0x7E}, {0xA0, 0x24F}, {0x370, 0x3FF}, {0x400, 0x52F}, {0x1E00, 0x1EFF}};
    for (const auto& [first, last] : blocks) {
        // Each block is compared in chunks of at most 100 code points, the last one clipped by
        // std::min. For example, 0xA0 to 0x24F (160 to 591) gives 160-259, 260-359, 360-459,
        // 460-559 and 560-591.
        for (char32_t from = first; from <= last; from += 100) {
            const char32_t to = std::min<char32_t>(from + 99, last);
            QString text;
            for (char32_t c = from; c <= to; ++c)
                text += QStringView(QChar::fromUcs4(c));
            // The server builds the same chunk with chr over the same range, with ORDER BY i
            // keeping the code-point order. It applies the named SQL function, and the text comes
            // back through ODBC.
            const auto onServer = [&](const char* function) {
                return queryOdbc(postgres.connectionString(),
                                 QStringLiteral("SELECT %1(string_agg(chr(i), '' ORDER BY i)) "
                                                "FROM generate_series(%2, %3) AS i")
                                     .arg(QString::fromUtf8(function))
                                     .arg(uint(from))
                                     .arg(uint(to)));
            };
            // The chunk's first code point in lower-case hex, e.g. "U+a0", attached to each
            // failure message.
            const std::string where = "U+" + QString::number(uint(from), 16).toStdString();
            // Both foldings must agree for every chunk. EXPECT lets all chunks run, so each
            // block's failures are all reported.
            EXPECT_EQ(onServer("tr_upper"), db::turkishUpper(text)) << where;
            EXPECT_EQ(onServer("arama_anahtari"), db::searchKey(text)) << where;
        }
    }
}

} // namespace
