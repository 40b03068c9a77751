// Builds the demo database (and a small benchmark one) with make_db and checks the stored
// procedures through the raw sqlite3 API.

#include "platform/db/sqlite_functions.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace {

using Value = std::variant<std::nullptr_t, long long, double, std::string>;
using Row = std::map<std::string, Value>;
using Rows = std::vector<Row>;
using Params = std::vector<std::pair<std::string, Value>>;

const std::set<std::string> kProcedures = {"SP_USER_MAIN_LIST",
                                           "SP_DEPO_MAIN_LIST",
                                           "SP_STOK_MAIN_FIND_ID",
                                           "SP_SETTINGS_LIST",
                                           "SP_STOK_BARKOD_DOSYA_LIST",
                                           "SP_STOK_MAIN_BARKOD_LIST",
                                           "SP_POS_PROMOSYON_URUN_KONTROL",
                                           "SP_STOK_BARKOD_ETIKET_LIST",
                                           "SP_STOK_MAIN_EL_TERMINALI_BROWSE"};

// Runs the generator program named by the build macro with the given arguments and returns its
// exit code. It returns -1 when the process does not finish within 120000 ms or does not exit
// normally, such as a crash. It also returns -1 when the program cannot be started, because
// waitForFinished then returns false.
int runMakeDb(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(PILVONEX_MAKE_DB), args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

// Converts any Value to a string for messages and comparisons. NULL gives an empty string. A
// double is formatted by std::to_string with six decimals, so 205.0 becomes "205.000000". Integer
// checks such as text(ID) == "1" therefore work, but checks on REAL columns should go through
// number().
std::string text(const Value& v) {
    if (auto s = std::get_if<std::string>(&v))
        return *s;
    if (auto i = std::get_if<long long>(&v))
        return std::to_string(*i);
    if (auto d = std::get_if<double>(&v))
        return std::to_string(*d);
    return {};
}

// Reads a numeric Value as a double. Text and NULL both give 0, so a column that comes back as
// text compares as zero rather than failing to convert.
double number(const Value& v) {
    if (auto i = std::get_if<long long>(&v))
        return double(*i);
    if (auto d = std::get_if<double>(&v))
        return *d;
    return 0;
}

bool isNull(const Value& v) {
    return std::holds_alternative<std::nullptr_t>(v);
}

// Owns one prepared sqlite3 statement for its lifetime. Copying is deleted so the handle is
// finalized exactly once.
class Statement {
  public:
    Statement(sqlite3* db, const std::string& sql) {
        const char* tail = nullptr;
        // sqlite3_prepare_v2 compiles only the first statement in the text and points tail at
        // whatever follows it. Tests use that tail to detect bodies that hold more than one
        // statement.
        rc_ = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &stmt_, &tail);
        // The error message is captured at once, because a later call on the same connection would
        // overwrite it. The tail is kept only on success.
        if (rc_ != SQLITE_OK)
            error_ = sqlite3_errmsg(db);
        else if (tail)
            tail_ = tail;
    }
    // Finalizing a null handle is a no-op in SQLite, so a failed prepare needs no special case
    // here.
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // stmt_ is also checked because SQLite returns SQLITE_OK with a null statement for empty or
    // whitespace-only text. An empty procedure body, such as the one body() returns for an unknown
    // name, therefore reports not ok.
    bool ok() const { return rc_ == SQLITE_OK && stmt_; }
    const std::string& error() const { return error_; }
    const std::string& tail() const { return tail_; }
    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    // Starts as an error so a Statement whose prepare never ran counts as failed.
    int rc_ = SQLITE_ERROR;
    std::string error_;
    std::string tail_;
};

// Read-only connection to a generated database, with helpers that run SQL or stored procedure
// bodies and turn results into Rows.
class Database {
  public:
    // An open failure is recorded as a test failure rather than thrown, so the test goes on and
    // fails at its first query.
    explicit Database(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path.toStdString();
        // The project's SQL functions are registered on the handle before any query runs. The
        // expectation only checks that registration returns SQLITE_OK.
        EXPECT_EQ(db::registerSqliteFunctions(db_), SQLITE_OK);
    }
    ~Database() { sqlite3_close(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* handle() const { return db_; }

    // Parameters left out are NULL, as the access layer binds them.
    Rows query(const std::string& sql, const Params& params = {}) const {
        // Only the first statement of sql is run. Any text after it is ignored here and checked
        // only by the procedure-shape test.
        Statement st(db_, sql);
        if (!st.ok()) {
            ADD_FAILURE() << st.error() << " in: " << sql;
            return {};
        }
        // Parameters are bound by their full name including the '@' prefix, because
        // sqlite3_bind_parameter_index matches the name as written in the SQL. A name the SQL does
        // not use is reported and skipped, and the query still runs.
        for (const auto& [name, value] : params) {
            int i = sqlite3_bind_parameter_index(st.get(), name.c_str());
            if (i == 0) {
                ADD_FAILURE() << "no parameter " << name << " in: " << sql;
                continue;
            }
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    // Each Value alternative maps to the matching sqlite3 bind call.
                    // SQLITE_TRANSIENT makes SQLite copy the text, so the std::string may go away
                    // before the step.
                    if constexpr (std::is_same_v<T, std::nullptr_t>)
                        sqlite3_bind_null(st.get(), i);
                    else if constexpr (std::is_same_v<T, long long>)
                        sqlite3_bind_int64(st.get(), i, v);
                    else if constexpr (std::is_same_v<T, double>)
                        sqlite3_bind_double(st.get(), i, v);
                    else
                        sqlite3_bind_text(st.get(), i, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
                },
                value);
        }
        // Rows keep the order the statement produces. Tests index rows[0], rows[1] and so on,
        // relying on any ORDER BY in the procedure.
        Rows rows;
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            Row row;
            for (int c = 0; c < sqlite3_column_count(st.get()); ++c) {
                // Stays nullptr when the column is SQLITE_NULL.
                Value v = nullptr;
                switch (sqlite3_column_type(st.get(), c)) {
                case SQLITE_INTEGER:
                    v = (long long)sqlite3_column_int64(st.get(), c);
                    break;
                case SQLITE_FLOAT:
                    v = sqlite3_column_double(st.get(), c);
                    break;
                case SQLITE_NULL:
                    break;
                // TEXT and BLOB columns both land here and are read through sqlite3_column_text as
                // a string.
                default:
                    v = std::string(
                        reinterpret_cast<const char*>(sqlite3_column_text(st.get(), c)));
                }
                // Columns are keyed by name, so when two result columns share a name the later one
                // overwrites the earlier.
                row[sqlite3_column_name(st.get(), c)] = v;
            }
            rows.push_back(std::move(row));
        }
        // Any step result other than SQLITE_DONE is recorded as a failure. The rows read before
        // the error are still returned.
        if (rc != SQLITE_DONE)
            ADD_FAILURE() << sqlite3_errmsg(db_) << " in: " << sql;
        return rows;
    }

    // Fetches the SQL text stored for a procedure, or an empty string when no row exists. Passing
    // that empty text to query then reports a prepare failure.
    std::string body(const std::string& proc) const {
        Rows r = query("SELECT BODY FROM SYS_PROCEDURES WHERE NAME = @N", {{"@N", proc}});
        return r.empty() ? std::string() : text(r[0].at("BODY"));
    }

    // Collects the parameter names listed for a procedure in SYS_PROCEDURE_PARAMS, with their '@'
    // prefix as stored.
    std::set<std::string> declared(const std::string& proc) const {
        std::set<std::string> names;
        for (const Row& r :
             query("SELECT NAME FROM SYS_PROCEDURE_PARAMS WHERE PROC = @N", {{"@N", proc}}))
            names.insert(text(r.at("NAME")));
        return names;
    }

    // Runs a procedure; the given parameters must be declared ones.
    Rows call(const std::string& proc, const Params& params = {}) const {
        // Each given parameter must appear in the declared list, so a test cannot pass a name the
        // access layer would never bind. An undeclared name fails the expectation, but the
        // procedure still runs.
        std::set<std::string> names = declared(proc);
        for (const auto& p : params)
            EXPECT_TRUE(names.count(p.first)) << proc << " does not declare " << p.first;
        return query(body(proc), params);
    }

  private:
    sqlite3* db_ = nullptr;
};

// Appends the EAN check digit to digits, weighting digits from the right by 3, 1, 3 and so on. For
// "1234567" the weighted sum is 7·3+6+5·3+4+3·3+2+1·3 = 60, 60 % 10 is 0, and the outer % 10 turns
// 10 into 0, giving "12345670". The same rule serves 7-digit and 12-digit inputs.
std::string ean(std::string digits) {
    int sum = 0, weight = 3;
    // weight = 4 - weight flips 3 to 1 and 1 back to 3 on each step.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, weight = 4 - weight)
        sum += (*it - '0') * weight;
    return digits + char('0' + (10 - sum % 10) % 10);
}

// Fixture that builds the demo database once per suite in a temporary directory and shares one
// read-only connection across all DemoDb tests.
class DemoDb : public ::testing::Test {
  protected:
    // Tests never write, so one build serves them all. The tests rely on the demo data being the
    // same each time, which the MakeDb tests check.
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        ASSERT_TRUE(dir_->isValid());
        ASSERT_EQ(runMakeDb({"demo", dir_->filePath("demo.sqlite")}), 0);
        db_ = new Database(dir_->filePath("demo.sqlite"));
    }
    static void TearDownTestSuite() {
        // The connection is closed before the directory is deleted, so the database file is no
        // longer held open when QTemporaryDir removes it.
        delete db_;
        delete dir_;
        db_ = nullptr;
        dir_ = nullptr;
    }

    static QTemporaryDir* dir_;
    static Database* db_;
};
QTemporaryDir* DemoDb::dir_ = nullptr;
Database* DemoDb::db_ = nullptr;

// Checks three things: the stored procedure set equals kProcedures, each body compiles as exactly
// one statement, and each body uses precisely the parameters it declares.
TEST_F(DemoDb, EveryProcedureIsOneStatementWithExactlyItsDeclaredParameters) {
    std::set<std::string> stored;
    for (const Row& r : db_->query("SELECT NAME FROM SYS_PROCEDURES"))
        stored.insert(text(r.at("NAME")));
    // A procedure stored but not listed in kProcedures, or listed but missing, fails here.
    EXPECT_EQ(stored, kProcedures);

    for (const std::string& proc : kProcedures) {
        SCOPED_TRACE(proc);
        Statement st(db_->handle(), db_->body(proc));
        ASSERT_TRUE(st.ok()) << st.error();
        // Only whitespace may follow the first statement; a second statement would otherwise be
        // silently ignored by query().
        EXPECT_EQ(st.tail().find_first_not_of(" \t\r\n"), std::string::npos)
            << "text after the statement: " << st.tail();

        std::set<std::string> used;
        // sqlite3_bind_parameter_count counts distinct parameters, so a name used twice in a body
        // appears once in used.
        for (int i = 1; i <= sqlite3_bind_parameter_count(st.get()); ++i) {
            const char* name = sqlite3_bind_parameter_name(st.get(), i);
            // Rejects positional '?' and ':name' or '$name' forms, which the @NAME binding cannot
            // fill.
            ASSERT_TRUE(name && name[0] == '@') << "parameter " << i << " is not @NAME";
            used.insert(name);
        }
        EXPECT_EQ(used, db_->declared(proc));
    }

    // Ordinals run from 1 without gaps; types are the layer's; only text has a size.
    Rows bad = db_->query(R"(
        SELECT P.PROC, P.NAME FROM SYS_PROCEDURE_PARAMS P
        WHERE P.TYPE NOT IN ('integer', 'float', 'decimal', 'text', 'boolean', 'datetime', 'date',
                             'time')
           OR (P.TYPE = 'text') <> (P.SIZE > 0)
           OR P.ORDINAL <> (SELECT COUNT(*) FROM SYS_PROCEDURE_PARAMS Q
                            WHERE Q.PROC = P.PROC AND Q.ORDINAL <= P.ORDINAL)
           OR P.PROC NOT IN (SELECT NAME FROM SYS_PROCEDURES))");
    // The ordinal subquery catches gaps and duplicates. Ordinals 1, 2, 4 flag the third row
    // because its count is 3, and ordinals 1, 2, 2 flag both 2s because each counts 3. The last
    // condition catches parameter rows whose procedure does not exist.
    for (const Row& r : bad)
        ADD_FAILURE() << text(r.at("PROC")) << " " << text(r.at("NAME"));
}

// The access layer takes a column's type from its declared type; a column that turns into an
// expression would lose it.
TEST_F(DemoDb, ResultColumnsKeepTheirDeclaredTypes) {
    struct Case {
        const char* proc;
        std::vector<std::pair<const char*, const char*>> columns; // name, decltype (null: none)
        // True: the result columns must equal columns exactly, in order. False: the listed columns
        // must exist with these types, and any others are allowed.
        bool exactList;
    };
    const Case cases[] = {
        {"SP_USER_MAIN_LIST",
         {{"ID", "INTEGER"},
          {"AKTIF", "BIT"},
          {"USERCODE", "VARCHAR(50)"},
          {"PASSWORD", "VARCHAR(20)"},
          {"DESCRIPTION", "VARCHAR(50)"},
          {"ADMIN", "BIT"},
          {"CREATEUSERCODE", "VARCHAR(50)"},
          {"CHANGEDATE", "DATETIME"},
          {"CHANGEUSERID", "INTEGER"}},
         true},
        {"SP_STOK_MAIN_EL_TERMINALI_BROWSE",
         {{"ID", "INTEGER"},
          {"BARKOD", "VARCHAR(20)"},
          {"STOKADI", "VARCHAR(50)"},
          {"STOKKODU", "VARCHAR(20)"},
          {"BIRIMID", "INTEGER"},
          {"BIRIM", "VARCHAR(10)"},
          {"BIRIMCARPAN2", "DECIMAL(21,6)"},
          {"ALISKDV", "DECIMAL(4,2)"},
          {"SATISKDV", "DECIMAL(4,2)"},
          {"BARKODTIPID", "INTEGER"},
          {"FIYAT", "DECIMAL(21,6)"},
          {"BAKIYE", "DECIMAL(21,6)"}},
         true},
        {"SP_DEPO_MAIN_LIST",
         {{"ID", "INTEGER"},
          {"SUBEID", "INTEGER"},
          {"MASRAFMERKEZIID", "INTEGER"},
          {"DEPOKODU", "VARCHAR(20)"},
          {"DEPOADI", "VARCHAR(50)"}},
         false},
        {"SP_STOK_MAIN_FIND_ID",
         {{"STOKID", "INTEGER"},
          {"STOKKODU", "VARCHAR(20)"},
          {"MIKTAR", nullptr},
          {"BIRIM", "VARCHAR(10)"}},
         true},
        {"SP_SETTINGS_LIST", {{"VALUE", "VARCHAR(255)"}}, false},
        {"SP_STOK_BARKOD_DOSYA_LIST", {{"DOSYADI", "VARCHAR(255)"}}, false},
        {"SP_STOK_MAIN_BARKOD_LIST",
         {{"ID", "INTEGER"},
          {"STOKKODU", "VARCHAR(20)"},
          {"STOKADI", "VARCHAR(50)"},
          {"BARKOD", "VARCHAR(20)"},
          {"BIRIM", "VARCHAR(10)"},
          {"GRAMAJ", "DECIMAL(21,6)"},
          {"FIYAT", "DECIMAL(21,6)"}},
         false},
        {"SP_POS_PROMOSYON_URUN_KONTROL",
         {{"INDIRIMLIFIYAT", nullptr}, {"INDIRIMTUTARI", nullptr}},
         true},
        {"SP_STOK_BARKOD_ETIKET_LIST", {{"ID", "INTEGER"}, {"ETIKETADI", "VARCHAR(50)"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proc);
        Statement st(db_->handle(), db_->body(c.proc));
        ASSERT_TRUE(st.ok()) << st.error();
        std::map<std::string, std::string> types;
        std::vector<std::pair<std::string, std::string>> all;
        for (int i = 0; i < sqlite3_column_count(st.get()); ++i) {
            // sqlite3_column_decltype gives the declared type only when a result column is a plain
            // table column. It returns null for expressions, which the case table writes as
            // nullptr and compares as "".
            const char* type = sqlite3_column_decltype(st.get(), i);
            all.emplace_back(sqlite3_column_name(st.get(), i), type ? type : "");
            // types is looked up by name, while all keeps position and duplicates for the
            // exact-list comparison.
            types[all.back().first] = all.back().second;
        }
        std::vector<std::pair<std::string, std::string>> expected;
        for (const auto& [name, type] : c.columns) {
            expected.emplace_back(name, type ? type : "");
            EXPECT_TRUE(types.count(name)) << "no column " << name;
            if (types.count(name)) {
                EXPECT_EQ(types[name], expected.back().second) << name;
            }
        }
        if (c.exactList) {
            EXPECT_EQ(all, expected);
        }
    }
}

// Names the generator writes and test cases below rely on (listed in db/README.md).
constexpr const char* kCaykur = "ST00001"; // Çaykur Rize Çayı 1000 g, 205.00 TL
constexpr const char* kCaykurBarcode = "8690001010010";
constexpr const char* kKiymaScaleCode = "2700001"; // Dana Kıyma, 549.90 TL/kg

// Checks that SP_STOK_MAIN_FIND_ID resolves codes, barcodes and scale labels. Barcode values are
// read from the data rather than hard-coded, so the test keeps working when the generator changes
// them.
TEST_F(DemoDb, FindIdByCodeBarcodeAndScaleLabel) {
    // Any barcode row with ANABARKOD = 0 and TERAZI = 0. The .at(0) throws, failing the test, if
    // the data holds none.
    std::string secondBarcode =
        text(db_->query("SELECT BARKOD FROM STOK_BARKOD WHERE ANABARKOD = 0 AND TERAZI = 0 LIMIT 1")
                 .at(0)
                 .at("BARKOD"));
    std::string secondOwner =
        text(db_->query("SELECT S.STOKKODU FROM STOK_MAIN S JOIN STOK_BARKOD B ON B.STOKID = S.ID "
                        "WHERE B.BARKOD = @B",
                        {{"@B", secondBarcode}})
                 .at(0)
                 .at("STOKKODU"));
    std::string kiymaCode =
        text(db_->query("SELECT S.STOKKODU FROM STOK_MAIN S JOIN STOK_BARKOD B ON B.STOKID = S.ID "
                        "WHERE B.BARKOD = @B",
                        {{"@B", std::string(kKiymaScaleCode)}})
                 .at(0)
                 .at("STOKKODU"));
    // A 13-digit label: the 7-digit scale code, five quantity digits and a check digit. The cases
    // expect the five digits read as thousandths, so 01234 gives MIKTAR 1.234.
    std::string kiyma1234 = ean(std::string(kKiymaScaleCode) + "01234");
    // Replaces the valid check digit d with (d + 1) % 10, so the result always carries a wrong
    // check digit; a check digit of 9 becomes 0.
    std::string badCheck = kiyma1234.substr(0, 12) + char('0' + (kiyma1234[12] - '0' + 1) % 10);

    struct Case {
        std::string kod;
        std::string stokkodu; // empty: no row
        double miktar;
        const char* birim;
    };
    // Cases cover an exact code, a lower-case code, a main barcode with surrounding blanks, a
    // second barcode, and scale labels at quantity 0, 1.234 and 99.999. Cases with an empty
    // stokkodu must return no row: a bad check digit, a bare scale code, an unknown scale code, an
    // unknown barcode and empty input.
    const Case cases[] = {
        {kCaykur, kCaykur, 1, "ADET"},
        {"st00001", kCaykur, 1, "ADET"},
        {kCaykurBarcode, kCaykur, 1, "ADET"},
        {std::string(" ") + kCaykurBarcode + "\t\r\n", kCaykur, 1, "ADET"},
        {secondBarcode, secondOwner, 1, nullptr},
        {kiyma1234, kiymaCode, 1.234, "KG"},
        {ean(std::string(kKiymaScaleCode) + "00000"), kiymaCode, 0, "KG"},
        {ean(std::string(kKiymaScaleCode) + "99999"), kiymaCode, 99.999, "KG"},
        {badCheck, "", 0, nullptr},
        {kKiymaScaleCode, "", 0, nullptr},                       // a scale code alone is no barcode
        {ean("2799999" + std::string("01000")), "", 0, nullptr}, // unknown scale code
        {"8690001010011", "", 0, nullptr},
        {"", "", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("@KOD = '" + c.kod + "'");
        // @KOD is always passed as text, even when it looks numeric.
        Rows rows = db_->call("SP_STOK_MAIN_FIND_ID", {{"@KOD", c.kod}});
        if (c.stokkodu.empty()) {
            EXPECT_TRUE(rows.empty());
            continue;
        }
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(text(rows[0].at("STOKKODU")), c.stokkodu);
        // MIKTAR must be stored as REAL even when its value is a whole 1. Its column has no
        // declared type, so only the storage class tells a reader it is a quantity.
        EXPECT_DOUBLE_EQ(number(rows[0].at("MIKTAR")), c.miktar);
        EXPECT_TRUE(std::holds_alternative<double>(rows[0].at("MIKTAR")));
        if (c.birim) {
            EXPECT_EQ(text(rows[0].at("BIRIM")), c.birim);
        }
        // Following STOKID back into STOK_MAIN proves the returned ID and code belong to the same
        // article.
        Rows byId = db_->query("SELECT STOKKODU FROM STOK_MAIN WHERE ID = @ID",
                               {{"@ID", rows[0].at("STOKID")}});
        ASSERT_EQ(byId.size(), 1u);
        EXPECT_EQ(text(byId[0].at("STOKKODU")), c.stokkodu);
    }
}

// The browse procedure must accept @ID as either integer or text and find the same article for the
// given @DEPOID.
TEST_F(DemoDb, ArticleByIdForTheWorkingDepot) {
    // The main window passes @ID as text.
    for (const Value& id : {Value(1LL), Value(std::string("1"))}) {
        Rows r = db_->call("SP_STOK_MAIN_EL_TERMINALI_BROWSE", {{"@DEPOID", 2LL}, {"@ID", id}});
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(text(r[0].at("STOKKODU")), kCaykur);
        EXPECT_EQ(text(r[0].at("STOKADI")), "Çaykur Rize Çayı 1000 g");
        EXPECT_EQ(text(r[0].at("BARKOD")), kCaykurBarcode);
        EXPECT_DOUBLE_EQ(number(r[0].at("FIYAT")), 205.0);
        // number() returns 0 for text, so this also requires BARKODTIPID to come back as a number.
        EXPECT_EQ(number(r[0].at("BARKODTIPID")), 1);
    }

    // A depot without a price row still gives the article, its price empty.
    Rows missing = db_->query("SELECT S.ID FROM STOK_MAIN S WHERE NOT EXISTS (SELECT 1 FROM "
                              "STOK_DEPO D WHERE D.STOKID = S.ID AND D.DEPOID = 3) LIMIT 1");
    ASSERT_EQ(missing.size(), 1u);
    // The article is picked because it has no STOK_DEPO row for depot 3. The procedure must still
    // return it, with FIYAT NULL instead of dropping it.
    Rows r = db_->call("SP_STOK_MAIN_EL_TERMINALI_BROWSE",
                       {{"@DEPOID", 3LL}, {"@ID", missing[0].at("ID")}});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(isNull(r[0].at("FIYAT")));
    EXPECT_FALSE(text(r[0].at("STOKKODU")).empty());
}

TEST_F(DemoDb, ArticleListLimitsAndSearches) {
    // std::get throws if COUNT(*) were not an integer. The bound of 200 lets the limit cases tell
    // a limit from the whole table.
    long long total =
        std::get<long long>(db_->query("SELECT COUNT(*) AS N FROM STOK_MAIN").at(0).at("N"));
    ASSERT_GE(total, 200);

    auto isKiyma = [](const Row& r) { return text(r.at("STOKADI")) == "Dana Kıyma"; };
    struct Case {
        const char* what;
        Params params;
        // -1 means "any non-zero count", with each row checked by each. A zero or positive count
        // is checked exactly.
        long long rows; // -1: at least one, checked by `each`
        bool (*each)(const Row&);
    };
    // The search cases expect case folding that follows Turkish rules, so I, ı, i and İ all match
    // ı in "Kıyma". Blanks are trimmed, @BARKOD matches prefixes of a barcode or article code, and
    // both filters together must hold at once.
    const Case cases[] = {
        {"no limit", {}, total, nullptr},
        {"limit", {{"@RECORDCOUNT", 7LL}}, 7, nullptr},
        {"limit as text", {{"@RECORDCOUNT", std::string("7")}}, 7, nullptr},
        {"limit 0 is none", {{"@RECORDCOUNT", 0LL}}, total, nullptr},
        {"Turkish capitals",
         {{"@STOKADI", std::string("ÇAYKUR")}},
         -1,
         [](const Row& r) { return text(r.at("STOKADI")).rfind("Çaykur", 0) == 0; }},
        {"plain letters",
         {{"@STOKADI", std::string("caykur")}},
         -1,
         [](const Row& r) { return text(r.at("STOKADI")).rfind("Çaykur", 0) == 0; }},
        {"I for ı", {{"@STOKADI", std::string("KIYMA")}}, 1, isKiyma},
        {"ı", {{"@STOKADI", std::string("kıyma")}}, 1, isKiyma},
        {"i for ı", {{"@STOKADI", std::string("kiyma")}}, 1, isKiyma},
        {"İ for ı", {{"@STOKADI", std::string("KİYMA")}}, 1, isKiyma},
        {"contains, blanks trimmed",
         {{"@STOKADI", std::string(" rize çayı ")}},
         -1,
         [](const Row& r) { return text(r.at("STOKADI")).find("Rize Çayı") != std::string::npos; }},
        {"barcode prefix",
         {{"@BARKOD", std::string("86900010")}},
         -1,
         [](const Row& r) { return text(r.at("BARKOD")).rfind("86900010", 0) == 0; }},
        {"article code prefix",
         {{"@BARKOD", std::string("st0000")}},
         9,
         [](const Row& r) { return text(r.at("STOKKODU")).rfind("ST0000", 0) == 0; }},
        {"both searches",
         {{"@BARKOD", std::string("869")}, {"@STOKADI", std::string("süt")}},
         -1,
         [](const Row& r) { return text(r.at("STOKADI")).find("Süt") != std::string::npos; }},
        {"nothing found", {{"@STOKADI", std::string("yokboyleurun")}}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Params params = c.params;
        // Every case runs against depot 1 in addition to its own parameters.
        params.emplace_back("@DEPOID", 1LL);
        Rows rows = db_->call("SP_STOK_MAIN_EL_TERMINALI_BROWSE", params);
        if (c.rows >= 0) {
            EXPECT_EQ((long long)rows.size(), c.rows);
        } else {
            EXPECT_FALSE(rows.empty());
        }
        // rfind(x, 0) == 0 is a prefix test, and find is a contains test.
        for (const Row& r : rows) {
            if (c.each) {
                EXPECT_TRUE(c.each(r)) << text(r.at("STOKKODU")) << " " << text(r.at("STOKADI"));
            }
        }
    }

    // A search matches any barcode of an article, not only the one shown.
    std::string second =
        text(db_->query("SELECT BARKOD FROM STOK_BARKOD WHERE ANABARKOD = 0 AND TERAZI = 0 LIMIT 1")
                 .at(0)
                 .at("BARKOD"));
    // Runs without @DEPOID, which the access layer leaves NULL. Searching by a second barcode must
    // still return its one article.
    EXPECT_EQ(db_->call("SP_STOK_MAIN_EL_TERMINALI_BROWSE", {{"@BARKOD", second}}).size(), 1u);
}

TEST_F(DemoDb, LabelRowByArticleCodeOrBarcode) {
    Rows r = db_->call("SP_STOK_MAIN_BARKOD_LIST", {{"@BARKOD", std::string(kCaykur)}});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(number(r[0].at("ID")), 1);
    EXPECT_EQ(text(r[0].at("STOKADI")), "Çaykur Rize Çayı 1000 g");
    EXPECT_EQ(text(r[0].at("BARKOD")), kCaykurBarcode);
    EXPECT_DOUBLE_EQ(number(r[0].at("GRAMAJ")), 1000);
    EXPECT_DOUBLE_EQ(number(r[0].at("FIYAT")), 205);
    EXPECT_EQ(text(r[0].at("BIRIM")), "ADET");
    // Only a column named exactly FIYAT may contain FIYAT. Any other such name would clash with it
    // when a template substitutes fields by name.
    for (const auto& [name, value] : r[0])
        EXPECT_TRUE(name == "FIYAT" || name.find("FIYAT") == std::string::npos)
            << name << " would take the printed price in a printer-command template";

    // Found by a second barcode, the row shows that barcode.
    Rows second = db_->query("SELECT B.BARKOD, B.STOKID FROM STOK_BARKOD B "
                             "WHERE B.ANABARKOD = 0 AND B.TERAZI = 0 LIMIT 1");
    ASSERT_EQ(second.size(), 1u);
    // Passes the BARKOD Value as read, so its storage type is whatever the table holds.
    r = db_->call("SP_STOK_MAIN_BARKOD_LIST", {{"@BARKOD", second[0].at("BARKOD")}});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(number(r[0].at("ID")), number(second[0].at("STOKID")));
    EXPECT_EQ(text(r[0].at("BARKOD")), text(second[0].at("BARKOD")));

    // Both the empty string and an unknown code must give no row, not every row.
    EXPECT_TRUE(db_->call("SP_STOK_MAIN_BARKOD_LIST", {{"@BARKOD", std::string("")}}).empty());
    EXPECT_TRUE(
        db_->call("SP_STOK_MAIN_BARKOD_LIST", {{"@BARKOD", std::string("YOK123")}}).empty());
}

TEST_F(DemoDb, PromotionPrice) {
    Rows percent = db_->query("SELECT P.STOKID, P.INDIRIMORANI FROM POS_PROMOSYON P "
                              "WHERE P.INDIRIMORANI IS NOT NULL AND P.AKTIF = 1 LIMIT 1");
    ASSERT_EQ(percent.size(), 1u);
    // number() also accepts an INDIRIMORANI stored as an integer. With a rate of 10, a price of 40
    // gives 36.
    double rate = number(percent[0].at("INDIRIMORANI"));
    // An article that has no POS_PROMOSYON row at all, not even an inactive one.
    Rows none = db_->query("SELECT S.ID FROM STOK_MAIN S WHERE NOT EXISTS "
                           "(SELECT 1 FROM POS_PROMOSYON P WHERE P.STOKID = S.ID) LIMIT 1");
    ASSERT_EQ(none.size(), 1u);

    struct Case {
        const char* what;
        Value stokId;
        Value fiyat;
        bool found;
        double discounted;
    };
    const Case cases[] = {
        // Article 1 also has ended, future and switched-off promotions that are cheaper.
        {"fixed price", 1LL, 205.0, true, 174.90},
        {"fixed price, any price above it", 1LL, 180.0, true, 174.90},
        {"price not above the promotion", 1LL, 174.90, false, 0},
        {"percentage", percent[0].at("STOKID"), 40.0, true, 40.0 * (100 - rate) / 100},
        {"no promotion", none[0].at("ID"), 100.0, false, 0},
        {"no price given", 1LL, nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rows r = db_->call("SP_POS_PROMOSYON_URUN_KONTROL",
                           {{"@STOKID", c.stokId}, {"@FIYAT", c.fiyat}});
        // A row appears only when a price is given and it is above the promotion price. For
        // article 1 at 205, the expected amounts are 174.90 and 30.10.
        ASSERT_EQ(r.size(), c.found ? 1u : 0u);
        if (!c.found)
            continue;
        EXPECT_NEAR(number(r[0].at("INDIRIMLIFIYAT")), c.discounted, 1e-9);
        // The discount amount must equal the given price minus the discounted price.
        EXPECT_NEAR(number(r[0].at("INDIRIMTUTARI")), number(c.fiyat) - c.discounted, 1e-9);
        EXPECT_TRUE(std::holds_alternative<double>(r[0].at("INDIRIMLIFIYAT")));
        EXPECT_TRUE(std::holds_alternative<double>(r[0].at("INDIRIMTUTARI")));
    }
}

// Covers the user, depot, settings, label and label-file procedures, each checked against fixed
// demo data.
TEST_F(DemoDb, UsersDepotsSettingsAndLabels) {
    // The start-up passes @ID as integer, the settings dialog as text.
    for (const Value& id : {Value(2LL), Value(std::string("2"))}) {
        Rows r = db_->call("SP_USER_MAIN_LIST", {{"@ID", id}});
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(text(r[0].at("USERCODE")), "KASA1");
        EXPECT_EQ(text(r[0].at("DESCRIPTION")), "Ayşe Yılmaz (Kasa 1)");
    }
    // An unknown ID must give no rows; the filter must not be ignored.
    EXPECT_TRUE(db_->call("SP_USER_MAIN_LIST", {{"@ID", 99LL}}).empty());
    // With no parameters every user is listed. A @RECORDCOUNT above the total returns all rows,
    // and 1 returns one.
    EXPECT_EQ(db_->call("SP_USER_MAIN_LIST").size(), 2u);
    EXPECT_EQ(db_->call("SP_USER_MAIN_LIST", {{"@RECORDCOUNT", 100LL}}).size(), 2u);
    EXPECT_EQ(db_->call("SP_USER_MAIN_LIST", {{"@RECORDCOUNT", 1LL}}).size(), 1u);
    // Description search ignores case under Turkish rules and also matches a plain i for ı.
    for (const char* search : {"YILMAZ", "yılmaz", "yilmaz", "AYŞE"}) {
        Rows r = db_->call("SP_USER_MAIN_LIST", {{"@DESCRIPTION", std::string(search)}});
        ASSERT_EQ(r.size(), 1u) << search;
        EXPECT_EQ(text(r[0].at("USERCODE")), "KASA1");
    }
    Rows r = db_->call("SP_USER_MAIN_LIST", {{"@USERCODE", std::string("adm")}});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(text(r[0].at("USERCODE")), "ADMIN");
    // "adm" finds ADMIN but "DMIN" does not, so USERCODE matches a prefix, not a substring.
    EXPECT_TRUE(db_->call("SP_USER_MAIN_LIST", {{"@USERCODE", std::string("DMIN")}}).empty());
    // The list must never return a password value.
    for (const Row& u : db_->call("SP_USER_MAIN_LIST"))
        EXPECT_EQ(text(u.at("PASSWORD")), "");

    Rows depots = db_->call("SP_DEPO_MAIN_LIST");
    ASSERT_EQ(depots.size(), 3u);
    EXPECT_EQ(text(depots[0].at("DEPOKODU")), "MERKEZ");
    // @ISMERKEZ = 1 selects only the depot with ID 1.
    r = db_->call("SP_DEPO_MAIN_LIST", {{"@ISMERKEZ", 1LL}});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(text(r[0].at("ID")), "1");
    for (const Value& id : {Value(2LL), Value(std::string("2"))}) {
        r = db_->call("SP_DEPO_MAIN_LIST", {{"@ID", id}});
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(text(r[0].at("DEPOADI")), "Kadıköy Şube");
        EXPECT_EQ(number(r[0].at("SUBEID")), 2);
        EXPECT_EQ(number(r[0].at("MASRAFMERKEZIID")), 200);
    }
    // ID 0 must match nothing rather than act as "no filter".
    EXPECT_TRUE(db_->call("SP_DEPO_MAIN_LIST", {{"@ID", 0LL}}).empty());

    // Turkish letter case: ı is the small I, and i the small İ.
    for (const char* name : {"ISSIFIRFIYATETIKET", "ıssıfırfıyatetıket", " IssIfIrFIyatetIket "}) {
        // Upper case, Turkish lower case with ı, and mixed case with surrounding blanks all name
        // the same setting.
        r = db_->call("SP_SETTINGS_LIST", {{"@NAME", std::string(name)}});
        ASSERT_EQ(r.size(), 1u) << name;
        EXPECT_EQ(text(r[0].at("VALUE")), "0");
    }
    // issifirfiyatetiket uses dotted i, whose Turkish capital is İ, so it must not match the
    // I-spelled name.
    for (const char* name : {"YOK", "issifirfiyatetiket"})
        EXPECT_TRUE(db_->call("SP_SETTINGS_LIST", {{"@NAME", std::string(name)}}).empty()) << name;

    // Labels come back in this fixed order, which the index checks rely on.
    r = db_->call("SP_STOK_BARKOD_ETIKET_LIST");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(text(r[0].at("ETIKETADI")), "Raf Etiketi");
    EXPECT_EQ(text(r[1].at("ETIKETADI")), "İndirim Etiketi");
    EXPECT_EQ(text(r[2].at("ETIKETADI")), "Barkod Etiketi");

    struct FileCase {
        long long tip, etiket;
        const char* file; // null: no row
    };
    // Each case gives the label file for a @BARKODTIPID and @BARKODETIKETID pair. A null file
    // means the pair has no row, such as type 3 with label 3 or the unknown type 9.
    const FileCase files[] = {{1, 1, "demo/raf_etiketi.fr3"},
                              {3, 1, "demo/raf_etiketi.fr3"},
                              {2, 2, "demo/indirim_etiketi_ean8.fr3"},
                              {1, 3, "demo/zpl_50x30.prn"},
                              {3, 3, nullptr},
                              {9, 1, nullptr}};
    for (const FileCase& f : files) {
        r = db_->call("SP_STOK_BARKOD_DOSYA_LIST",
                      {{"@BARKODTIPID", f.tip}, {"@BARKODETIKETID", f.etiket}});
        ASSERT_EQ(r.size(), f.file ? 1u : 0u) << f.tip << "/" << f.etiket;
        if (f.file) {
            EXPECT_EQ(text(r[0].at("DOSYADI")), f.file);
        }
    }
}

// Faults of the generator: wrong check digits, articles without main barcode or central price.
void checkData(const Database& db) {
    // Barcode checks run per row joined to its article. Rows with TERAZI = 1 only need the
    // article's BARKODTIPID to be 3, since they hold a bare scale code without a check digit.
    for (const Row& r :
         db.query("SELECT B.BARKOD, B.TERAZI, S.BARKODTIPID, B.ANABARKOD FROM STOK_BARKOD B "
                  "JOIN STOK_MAIN S ON S.ID = B.STOKID")) {
        std::string b = text(r.at("BARKOD"));
        if (number(r.at("TERAZI")) == 1) {
            EXPECT_EQ(number(r.at("BARKODTIPID")), 3) << b;
            continue;
        }
        // ASSERT stops the whole check at the first bad length, because substr below would
        // misbehave on an empty code.
        ASSERT_TRUE(b.size() == 8 || b.size() == 13) << b;
        // The stored check digit must equal the one ean recomputes from the other digits.
        EXPECT_EQ(ean(b.substr(0, b.size() - 1)), b);
        // For a main barcode, the article's BARKODTIPID is 2 exactly when the barcode has 8
        // digits.
        if (number(r.at("ANABARKOD")) == 1) {
            EXPECT_EQ(b.size() == 8, number(r.at("BARKODTIPID")) == 2) << b;
        }
    }
    // Finds articles with zero or several main barcodes, or with no STOK_DEPO row for depot 1.
    // LIMIT 5 keeps the report short.
    Rows r = db.query(R"(
        SELECT S.STOKKODU FROM STOK_MAIN S
        WHERE (SELECT COUNT(*) FROM STOK_BARKOD B WHERE B.STOKID = S.ID AND B.ANABARKOD = 1) <> 1
           OR NOT EXISTS (SELECT 1 FROM STOK_DEPO D WHERE D.STOKID = S.ID AND D.DEPOID = 1)
        LIMIT 5)");
    for (const Row& row : r)
        ADD_FAILURE() << "incomplete article " << text(row.at("STOKKODU"));
    EXPECT_TRUE(db.query("PRAGMA foreign_key_check").empty());
}

TEST_F(DemoDb, DataIsConsistent) {
    checkData(*db_);
}

// Builds a bench database with 1000 extra articles and checks that it passes the same data checks.
// The procedures must also find the new articles, including by a scale label.
TEST(MakeDb, BenchAddsArticlesThatTheProceduresFind) {
    QTemporaryDir dir;
    ASSERT_EQ(runMakeDb({"bench", dir.filePath("bench.sqlite"), "1000"}), 0);
    Database db(dir.filePath("bench.sqlite"));
    checkData(db);
    // The added articles are the ones whose STOKKODU starts with BN.
    Rows n = db.query("SELECT COUNT(*) AS N FROM STOK_MAIN WHERE STOKKODU LIKE 'BN%'");
    EXPECT_EQ(std::get<long long>(n.at(0).at("N")), 1000);

    // A @RECORDCOUNT of 100 must cap the result at exactly 100 rows.
    EXPECT_EQ(
        db.call("SP_STOK_MAIN_EL_TERMINALI_BROWSE", {{"@DEPOID", 1LL}, {"@RECORDCOUNT", 100LL}})
            .size(),
        100u);
    Rows scale = db.query("SELECT B.BARKOD, S.STOKKODU FROM STOK_BARKOD B JOIN STOK_MAIN S ON "
                          "S.ID = B.STOKID WHERE B.TERAZI = 1 AND S.STOKKODU LIKE 'BN%' LIMIT 1");
    ASSERT_EQ(scale.size(), 1u);
    // Label built from a BN article's scale code: quantity digits 00750 read as thousandths give
    // MIKTAR 0.75.
    Rows found =
        db.call("SP_STOK_MAIN_FIND_ID", {{"@KOD", ean(text(scale[0].at("BARKOD")) + "00750")}});
    ASSERT_EQ(found.size(), 1u);
    // Compares the Values directly, so type and text must both match.
    EXPECT_EQ(found[0].at("STOKKODU"), scale[0].at("STOKKODU"));
    EXPECT_DOUBLE_EQ(number(found[0].at("MIKTAR")), 0.75);
}

// Two demo builds must give byte-identical files. Invalid argument lists must give a non-zero exit
// without leaving an output file.
TEST(MakeDb, SameDatabaseEveryRunAndNoFileOnBadArguments) {
    QTemporaryDir dir;
    ASSERT_EQ(runMakeDb({"demo", dir.filePath("a.sqlite")}), 0);
    ASSERT_EQ(runMakeDb({"demo", dir.filePath("b.sqlite")}), 0);
    QFile a(dir.filePath("a.sqlite")), b(dir.filePath("b.sqlite"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_TRUE(a.readAll() == b.readAll());

    // Covers no arguments, a missing path, an unknown mode, an extra count for demo, and a
    // negative or non-numeric count for bench.
    const QStringList bad[] = {{},
                               {"demo"},
                               {"other", dir.filePath("c.sqlite")},
                               {"demo", dir.filePath("c.sqlite"), "10"},
                               {"bench", dir.filePath("c.sqlite"), "-1"},
                               {"bench", dir.filePath("c.sqlite"), "12x"}};
    for (const QStringList& args : bad) {
        EXPECT_NE(runMakeDb(args), 0) << args.join(' ').toStdString();
        // The same path is used for every bad case, so a file left by any one of them fails that
        // case and every later one.
        EXPECT_FALSE(QFile::exists(dir.filePath("c.sqlite")));
    }
}

} // namespace
