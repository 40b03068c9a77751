// Creates the business database for the demo and the benchmarks:
//   make_db demo <out.sqlite>
//   make_db bench <out.sqlite> [articles=100000]
//   make_db pgdata <in.sqlite> <out.sql>   the data of a database for PostgreSQL (COPY blocks)
// The schema and the procedures are compiled in, the demo articles read from
// db/demo_catalogue.tsv; the data is the same on every run.

#include "embedded_sql.h"
#include "platform/db/sqlite_functions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr int kMaxBenchArticles = 5'000'000;

enum Unit { ADET = 1, KG = 2, LT = 3, PAKET = 4 };
enum BarcodeType { EAN13 = 1, EAN8 = 2, TERAZI = 3 };
enum Depot { MERKEZ = 1, KADIKOY = 2, CANKAYA = 3 };
constexpr Depot kDepots[] = {MERKEZ, KADIKOY, CANKAYA};

class Database {
  public:
    explicit Database(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error(path + ": " + msg);
        }
        // The generated columns and indexes of the schema use them.
        if (db::registerSqliteFunctions(db_) != SQLITE_OK) {
            std::string msg = sqlite3_errmsg(db_);
            sqlite3_close(db_);
            throw std::runtime_error(path + ": " + msg);
        }
    }
    ~Database() { sqlite3_close(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* handle() const { return db_; }

    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : sqlite3_errmsg(db_);
            sqlite3_free(err);
            throw std::runtime_error(msg);
        }
    }

  private:
    sqlite3* db_ = nullptr;
};

// A prepared INSERT that is bound, run and reset for each row.
class Insert {
  public:
    Insert(Database& db, const char* sql) : db_(db.handle()) {
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
    }
    ~Insert() { sqlite3_finalize(stmt_); }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    template <typename... Args> void operator()(const Args&... args) {
        int index = 0;
        (bind(++index, args), ...);
        int rc = sqlite3_step(stmt_);
        sqlite3_reset(stmt_);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) +
                                     " in: " + sqlite3_sql(stmt_));
    }

  private:
    void bind(int i, std::nullptr_t) { sqlite3_bind_null(stmt_, i); }
    void bind(int i, std::nullopt_t) { sqlite3_bind_null(stmt_, i); }
    void bind(int i, int v) { sqlite3_bind_int64(stmt_, i, v); }
    void bind(int i, double v) { sqlite3_bind_double(stmt_, i, v); }
    void bind(int i, const char* v) {
        v ? sqlite3_bind_text(stmt_, i, v, -1, SQLITE_TRANSIENT) : sqlite3_bind_null(stmt_, i);
    }
    void bind(int i, const std::string& v) {
        sqlite3_bind_text(stmt_, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
    }
    template <typename T> void bind(int i, const std::optional<T>& v) {
        v ? bind(i, *v) : bind(i, nullptr);
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// splitmix64: the same numbers on every platform, unlike the standard distributions.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % std::uint64_t(n)); }
    bool chance(int percent) { return below(100) < percent; }

  private:
    std::uint64_t state_;
};

// Appends the EAN/GTIN check digit to 7 (EAN-8) or 12 (EAN-13) digits.
std::string withCheckDigit(std::string digits) {
    int sum = 0;
    int weight = 3;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum += (*it - '0') * weight;
        weight = 4 - weight;
    }
    digits += char('0' + (10 - sum % 10) % 10);
    return digits;
}

std::string numbered(const char* prefix, long long n, int width) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s%0*lld", prefix, width, n);
    return buf;
}

// A price that ends like a shelf price: .90 below 100, whole .90 or .50 above.
double shelfPrice(double v) {
    if (v < 100)
        return std::max(0.90, std::floor(v) + 0.90);
    return std::floor(v / 10) * 10 + (v - std::floor(v / 10) * 10 >= 5 ? 9.90 : 4.90);
}

// A package size of the benchmark articles.
struct Size {
    const char* label; // appended to the name
    double gramaj;
};

// One line of the demo catalogue (db/demo_catalogue.tsv, which describes the fields).
struct CatalogueLine {
    std::string name; // the family's name for a packaged article
    std::string size;
    Unit unit;
    int kdv;
    BarcodeType barcodeType;
    std::string scalePrefix; // of a weighed article
    std::string origin;
    double gramaj;
    double price;
};

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

template <typename T> std::optional<T> parseNumber(const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

CatalogueLine parseCatalogueLine(const std::string& line) {
    const std::vector<std::string> f = splitTabs(line);
    if (f.size() != 8)
        throw std::runtime_error("8 fields expected, " + std::to_string(f.size()) + " found");
    CatalogueLine a;
    a.name = f[0];
    a.size = f[1];
    if (a.name.empty())
        throw std::runtime_error("no name");

    static const std::pair<const char*, Unit> kUnits[] = {
        {"ADET", ADET}, {"KG", KG}, {"LT", LT}, {"PAKET", PAKET}};
    const auto unit = std::find_if(std::begin(kUnits), std::end(kUnits),
                                   [&](const auto& u) { return f[2] == u.first; });
    if (unit == std::end(kUnits))
        throw std::runtime_error("unknown unit '" + f[2] + "'");
    a.unit = unit->second;

    const std::optional<int> kdv = parseNumber<int>(f[3]);
    if (!kdv || *kdv < 0 || *kdv > 100)
        throw std::runtime_error("VAT rate '" + f[3] + "' is not 0 to 100");
    a.kdv = *kdv;

    if (f[4] == "EAN13")
        a.barcodeType = EAN13;
    else if (f[4] == "EAN8")
        a.barcodeType = EAN8;
    else if (f[4] == "27" || f[4] == "28" || f[4] == "29") {
        a.barcodeType = TERAZI;
        a.scalePrefix = f[4];
    } else
        throw std::runtime_error("barcode '" + f[4] + "' is none of EAN13, EAN8, 27, 28, 29");

    a.origin = f[5];
    const std::optional<double> gramaj = parseNumber<double>(f[6]);
    const std::optional<double> price = parseNumber<double>(f[7]);
    if (!gramaj || !(*gramaj >= 0 && *gramaj < 1e9))
        throw std::runtime_error("gramaj '" + f[6] + "' is not a number of 0 or more");
    if (!price || !(*price >= 0 && *price < 1e9))
        throw std::runtime_error("price '" + f[7] + "' is not a number of 0 or more");
    a.gramaj = *gramaj;
    a.price = *price;
    return a;
}

std::vector<CatalogueLine> readCatalogue(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::vector<CatalogueLine> lines;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        try {
            lines.push_back(parseCatalogueLine(line));
        } catch (const std::exception& e) {
            throw std::runtime_error(path + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    if (in.bad())
        throw std::runtime_error("cannot read " + path);
    if (lines.empty())
        throw std::runtime_error(path + ": no articles");
    return lines;
}

// Word lists of the benchmark articles.
const char* const kBenchBrands[] = {
    "Ülker",  "Eti",     "Pınar",  "Sütaş",  "Torku",      "Şölen",    "Tat",
    "Tamek",  "Dimes",   "Doğuş",  "Komili", "Yudum",      "Bizim",    "Tukaş",
    "Filiz",  "Ankara",  "Duru",   "Yayla",  "Söke",       "Koska",    "Tadım",
    "Peyman", "Öncü",    "Tariş",  "Sek",    "İçim",       "Uludağ",   "Erikli",
    "Sırma",  "Kızılay", "Bağdat", "Çaykur", "Keskinoğlu", "Dardanel", "Balparmak"};
const char* const kBenchProducts[] = {
    "Bisküvi",   "Çikolata",   "Gofret",      "Kraker",   "Makarna",  "Pirinç",     "Bulgur",
    "Mercimek",  "Nohut",      "Un",          "Şeker",    "Çay",      "Kahve",      "Süt",
    "Ayran",     "Yoğurt",     "Peynir",      "Tereyağı", "Margarin", "Zeytinyağı", "Salça",
    "Ketçap",    "Reçel",      "Bal",         "Tahin",    "Pekmez",   "Helva",      "Lokum",
    "Kuruyemiş", "Cips",       "Meyve Suyu",  "Gazoz",    "Su",       "Deterjan",   "Şampuan",
    "Sabun",     "Diş Macunu", "Kağıt Havlu", "Peçete",   "Çorba"};
const char* const kBenchKinds[] = {"Sade",    "Kakaolu",  "Fındıklı",  "Sütlü",      "Bitter",
                                   "Çilekli", "Vişneli",  "Şeftalili", "Light",      "Tam Buğday",
                                   "Organik", "Ekonomik", "Aile Boyu", "Klasik",     "Acılı",
                                   "Ballı",   "Limonlu",  "Naneli",    "Portakallı", "Yağsız"};
const Size kBenchSizes[] = {{"100 g", 100}, {"150 g", 150},  {"200 g", 200},  {"250 g", 250},
                            {"400 g", 400}, {"500 g", 500},  {"750 g", 750},  {"1 kg", 1000},
                            {"2 kg", 2000}, {"200 ml", 200}, {"330 ml", 330}, {"500 ml", 500},
                            {"1 L", 1000},  {"1,5 L", 1500}, {"2,5 L", 2500}, {"3'lü", 0},
                            {"6'lı", 0},    {"10'lu", 0}};

template <typename T, std::size_t N> const T& pick(Random& rnd, const T (&list)[N]) {
    return list[rnd.below(int(N))];
}

class Filler {
  public:
    explicit Filler(Database& db)
        : db_(db),
          article_(db, "INSERT INTO STOK_MAIN (ID, STOKKODU, STOKADI, BIRIMID, BIRIMCARPAN2, "
                       "ALISKDV, SATISKDV, BARKODTIPID, GRAMAJ, MENSEI) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          barcode_(db, "INSERT INTO STOK_BARKOD (STOKID, BARKOD, ANABARKOD, TERAZI) "
                       "VALUES (?, ?, ?, ?)"),
          stock_(db, "INSERT INTO STOK_DEPO (STOKID, DEPOID, FIYAT, BAKIYE) VALUES (?, ?, ?, ?)"),
          promotion_(db, "INSERT INTO POS_PROMOSYON (STOKID, PROMOSYONADI, INDIRIMLIFIYAT, "
                         "INDIRIMORANI, BASLANGICTARIHI, BITISTARIHI, AKTIF) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?)") {}

    void fixedRows() {
        db_.exec(R"sql(
INSERT INTO USER_MAIN (ID, AKTIF, USERCODE, PASSWORD, DESCRIPTION, ADMIN, CREATEUSERCODE,
                       CHANGEDATE, CHANGEUSERID) VALUES
    (1, 1, 'ADMIN', '', 'Sistem Yöneticisi', 1, 'ADMIN', '2024-01-02 09:00:00', 1),
    (2, 1, 'KASA1', '', 'Ayşe Yılmaz (Kasa 1)', 0, 'ADMIN', '2024-01-02 09:05:00', 1);
INSERT INTO DEPO_MAIN (ID, SUBEID, MASRAFMERKEZIID, DEPOKODU, DEPOADI, ISMERKEZ) VALUES
    (1, 1, 100, 'MERKEZ', 'Merkez Depo', 1),
    (2, 2, 200, 'KADIKOY', 'Kadıköy Şube', 0),
    (3, 3, 300, 'CANKAYA', 'Çankaya Şube', 0);
INSERT INTO STOK_BIRIM (ID, BIRIM) VALUES (1, 'ADET'), (2, 'KG'), (3, 'LT'), (4, 'PAKET');
INSERT INTO STOK_BARKOD_TIP (ID, BARKODTIPADI) VALUES
    (1, 'EAN-13'), (2, 'EAN-8'), (3, 'Terazi (Tartılı)');
INSERT INTO STOK_BARKOD_ETIKET (ID, ETIKETADI) VALUES
    (1, 'Raf Etiketi'), (2, 'İndirim Etiketi'), (3, 'Barkod Etiketi');
-- EAN-8 barcodes need labels that draw EAN-8. Weighed articles print their in-store EAN-13
-- code on the EAN-13 labels and get their barcode label from the scale: no file for type 3,
-- label 3.
INSERT INTO STOK_BARKOD_DOSYA (BARKODTIPID, BARKODETIKETID, DOSYADI) VALUES
    (1, 1, 'demo/raf_etiketi.fr3'), (2, 1, 'demo/raf_etiketi_ean8.fr3'),
    (3, 1, 'demo/raf_etiketi.fr3'),
    (1, 2, 'demo/indirim_etiketi.fr3'), (2, 2, 'demo/indirim_etiketi_ean8.fr3'),
    (3, 2, 'demo/indirim_etiketi.fr3'),
    (1, 3, 'demo/zpl_50x30.prn'), (2, 3, 'demo/zpl_50x30_ean8.prn');
INSERT INTO SETTINGS (NAME, VALUE) VALUES ('ISSIFIRFIYATETIKET', '0'), ('ETIKETDEPOID', '2');
)sql");
    }

    // The catalogue's articles in its order: each packaged family's barcodes numbered by the
    // family and the size, the weighed articles' scale codes by their order.
    void demoArticles(const std::vector<CatalogueLine>& catalogue) {
        Random rnd(20240601);
        int family = 0;
        int variant = 0;
        int plu = 0;
        const std::string* familyName = nullptr;
        for (const CatalogueLine& a : catalogue) {
            std::string name = a.name;
            if (!a.size.empty())
                name += " " + a.size;
            int id = addArticle(name, a.unit, a.kdv, a.barcodeType, a.gramaj, a.origin);
            if (a.barcodeType == TERAZI) {
                weighedBarcodes(id, numbered(a.scalePrefix.c_str(), ++plu, 5));
                prices(rnd, id, a.price, true);
                if (plu % 5 == 1)
                    promotion(id, a.price, promotionCount_++);
                familyName = nullptr;
                continue;
            }
            if (!familyName || *familyName != a.name) {
                ++family;
                variant = 0;
            }
            familyName = &a.name;
            ++variant;

            std::string main =
                a.barcodeType == EAN8
                    ? withCheckDigit(numbered("869", family * 10 + variant, 4))
                    : withCheckDigit(numbered("869", family * 100000LL + 1000 + variant, 9));
            barcode_(id, main, 1, 0);
            // Every fourth article also carries the barcode of an older package.
            if (id % 4 == 0)
                barcode_(id, withCheckDigit(numbered("868", id, 9)), 0, 0);

            prices(rnd, id, a.price, a.unit == KG);
            if (a.price > 0 && id % 9 == 1)
                promotion(id, a.price, promotionCount_++);
        }
        // Promotions of the first article that must not apply: ended, not yet started and
        // switched off, each cheaper than its running one.
        promotion_(1, "Eski Kampanya", 150.0, std::nullopt, "2023-01-01 00:00:00",
                   "2023-12-31 23:59:59", 1);
        promotion_(1, "Gelecek Kampanya", 99.90, std::nullopt, "2098-01-01 00:00:00",
                   "2098-12-31 23:59:59", 1);
        promotion_(1, "Kapalı Kampanya", std::nullopt, 50.0, "2024-01-01 00:00:00",
                   "2099-12-31 23:59:59", 0);
    }

    void benchArticles(int total) {
        Random rnd(1905);
        int weighedPlu = 50000;
        for (int n = 1; n <= total; ++n) {
            const Size& size = pick(rnd, kBenchSizes);
            std::string name = std::string(pick(rnd, kBenchBrands)) + " " +
                               pick(rnd, kBenchProducts) + " " + pick(rnd, kBenchKinds) + " " +
                               size.label;
            bool weighed = n % 100 == 0 && weighedPlu < 99999;
            double price = 5 + rnd.below(50000) / 100.0;
            int id;
            if (weighed) {
                id = addArticle(name, KG, 1, TERAZI, 1000, "Türkiye", numbered("BN", n, 7));
                weighedBarcodes(id, numbered("27", ++weighedPlu, 5));
            } else {
                Unit unit = size.gramaj == 0 ? PAKET : ADET;
                id = addArticle(name, unit, rnd.chance(70) ? 1 : 20, EAN13, size.gramaj, "Türkiye",
                                numbered("BN", n, 7));
                barcode_(id, withCheckDigit(numbered("8699", n, 8)), 1, 0);
                if (n % 3 == 0)
                    barcode_(id, withCheckDigit(numbered("8698", n, 8)), 0, 0);
            }
            prices(rnd, id, shelfPrice(price), weighed);
            if (n % 50 == 7)
                promotion(id, shelfPrice(price), promotionCount_++);
        }
    }

  private:
    int addArticle(const std::string& name, Unit unit, int kdv, BarcodeType type, double gramaj,
                   const std::string& mensei, std::optional<std::string> code = std::nullopt) {
        int id = ++lastArticleId_;
        article_(id, code ? *code : numbered("ST", id, 5), name, int(unit),
                 unit == PAKET ? 12.0 : 1.0, double(kdv), double(kdv), int(type), gramaj, mensei);
        return id;
    }

    // A weighed article's main barcode is an in-store EAN-13 code (prefix 20 and its ID), which
    // its shelf labels carry; the scale code beside it finds the scale's labels.
    void weighedBarcodes(int id, const std::string& scaleCode) {
        barcode_(id, withCheckDigit(numbered("20", id, 10)), 1, 0);
        barcode_(id, scaleCode, 0, 1);
    }

    // The central price in every depot, except that Kadıköy sells some packaged articles a
    // little cheaper, and Çankaya charges a little more for some articles and lacks a few.
    void prices(Random& rnd, int id, double price, bool weighed) {
        for (Depot depot : kDepots) {
            double p = price;
            if (depot == KADIKOY && price > 0 && !weighed && id % 11 == 2)
                p = shelfPrice(price * 0.95);
            if (depot == CANKAYA) {
                if (price > 0 && id % 23 == 5)
                    continue;
                if (price > 0 && rnd.chance(12))
                    p = shelfPrice(price * 1.05);
            }
            double balance = weighed ? rnd.below(200000) / 1000.0 : double(rnd.below(500));
            stock_(id, int(depot), p, balance);
        }
    }

    // Alternately a fixed discounted price and a percentage.
    void promotion(int id, double price, int n) {
        static const double kRates[] = {10, 15, 20, 25};
        if (n % 2 == 0)
            promotion_(id, "Haftanın Fırsatı", shelfPrice(price * 0.85), std::nullopt,
                       "2024-01-01 00:00:00", "2099-12-31 23:59:59", 1);
        else
            promotion_(id, "Yüzde İndirim", std::nullopt, kRates[(n / 2) % 4],
                       "2024-01-01 00:00:00", "2099-12-31 23:59:59", 1);
    }

    Database& db_;
    Insert article_;
    Insert barcode_;
    Insert stock_;
    Insert promotion_;
    int lastArticleId_ = 0;
    int promotionCount_ = 0;
};

void build(const std::string& path, bool bench, int benchArticles) {
    const std::vector<CatalogueLine> catalogue = readCatalogue(PILVONEX_DEMO_CATALOGUE);
    Database db(path);
    db.exec("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; PRAGMA foreign_keys = ON;");
    db.exec("BEGIN");
    db.exec(embedded_sql::schema);
    db.exec(embedded_sql::procedures);
    {
        Filler filler(db);
        filler.fixedRows();
        filler.demoArticles(catalogue);
        if (bench)
            filler.benchArticles(benchArticles);
    }
    db.exec("COMMIT");
    db.exec("ANALYZE");
}

// COPY text format: backslash, tab and line ends escaped, \N for null.
std::string copyText(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += *p;
        }
    }
    return out;
}

// Writes the rows of every business table as COPY blocks that psql loads into the tables of
// db/postgres/schema.sql. Generated columns are left to PostgreSQL.
void dumpForPostgres(const std::string& in, const std::string& out) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(in.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error(in + ": " + msg);
    }
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(db, sqlite3_close);
    auto prepare = [&](const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in: " + sql);
        return std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>(s, sqlite3_finalize);
    };
    auto lower = [](std::string t) {
        for (char& c : t)
            c = char(std::tolower((unsigned char)c));
        return t;
    };

    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + out);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(f, std::fclose);
    std::fprintf(f, "-- Generated by make_db pgdata; do not edit.\nBEGIN;\n");

    auto tables = prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                          "'SYS\\_%' ESCAPE '\\' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                          "ORDER BY rowid");
    while (sqlite3_step(tables.get()) == SQLITE_ROW) {
        const std::string table =
            reinterpret_cast<const char*>(sqlite3_column_text(tables.get(), 0));
        std::vector<std::string> columns;
        auto info =
            prepare("SELECT name FROM pragma_table_xinfo('" + table + "') WHERE hidden = 0");
        while (sqlite3_step(info.get()) == SQLITE_ROW)
            columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0)));
        std::string list, select;
        for (const std::string& c : columns) {
            list += (list.empty() ? "" : ", ") + lower(c);
            select += (select.empty() ? "" : ", ") + c;
        }
        std::fprintf(f, "COPY %s (%s) FROM stdin;\n", lower(table).c_str(), list.c_str());
        auto rows = prepare("SELECT " + select + " FROM " + table + " ORDER BY rowid");
        while (sqlite3_step(rows.get()) == SQLITE_ROW) {
            for (int i = 0; i < int(columns.size()); ++i) {
                if (i)
                    std::fputc('\t', f);
                switch (sqlite3_column_type(rows.get(), i)) {
                case SQLITE_NULL:
                    std::fputs("\\N", f);
                    break;
                case SQLITE_INTEGER:
                    std::fprintf(f, "%lld", (long long)sqlite3_column_int64(rows.get(), i));
                    break;
                case SQLITE_FLOAT:
                    std::fprintf(f, "%.17g", sqlite3_column_double(rows.get(), i));
                    break;
                default:
                    std::fputs(
                        copyText(reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), i)))
                            .c_str(),
                        f);
                }
            }
            std::fputc('\n', f);
        }
        std::fprintf(f, "\\.\n");
        // The server numbers later rows past the loaded ones.
        if (std::find(columns.begin(), columns.end(), "ID") != columns.end())
            std::fprintf(f,
                         "DO $$BEGIN PERFORM setval(pg_get_serial_sequence('%s', 'id'), "
                         "(SELECT max(id) FROM %s)); END$$;\n",
                         lower(table).c_str(), lower(table).c_str());
    }
    std::fprintf(f, "COMMIT;\nANALYZE;\n");
    if (std::ferror(f))
        throw std::runtime_error("cannot write " + out);
}

int usage() {
    std::fprintf(stderr, "usage: make_db demo <out.sqlite>\n"
                         "       make_db bench <out.sqlite> [articles=100000]\n"
                         "       make_db pgdata <in.sqlite> <out.sql>\n");
    return 2;
}

// Has `write` make "<out>.tmp" and renames it to `out`, so that a failed run leaves no
// half-written file. Returns the exit code.
template <typename Write> int writeThroughTemp(const std::filesystem::path& out, Write write) {
    namespace fs = std::filesystem;
    fs::path temp = out;
    temp += ".tmp";
    try {
        fs::remove(temp);
        write(temp.string());
        fs::rename(temp, out);
    } catch (const std::exception& e) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        std::fprintf(stderr, "make_db: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4)
        return usage();
    std::string_view mode = argv[1];
    if (mode == "pgdata") {
        if (argc != 4)
            return usage();
        return writeThroughTemp(argv[3],
                                [&](const std::string& temp) { dumpForPostgres(argv[2], temp); });
    }
    bool bench = mode == "bench";
    if (!bench && (mode != "demo" || argc != 3))
        return usage();
    int articles = 100'000;
    if (argc == 4) {
        char* end = nullptr;
        long n = std::strtol(argv[3], &end, 10);
        if (*end != '\0' || n < 0 || n > kMaxBenchArticles) {
            std::fprintf(stderr, "make_db: articles must be 0 to %d\n", kMaxBenchArticles);
            return 2;
        }
        articles = int(n);
    }

    const std::filesystem::path out = argv[2];
    return writeThroughTemp(out, [&](const std::string& temp) {
        if (out.has_parent_path())
            std::filesystem::create_directories(out.parent_path());
        build(temp, bench, articles);
    });
}
