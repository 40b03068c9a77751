// Creates the business database for the demo and the benchmarks:
//   make_db demo <out.sqlite>
//   make_db bench <out.sqlite> [articles=100000]
//   make_db pgdata <in.sqlite> <out.sql>   the data of a database for PostgreSQL (COPY blocks)
// The schema and the procedures are compiled in; the data is the same on every run.

#include "embedded_sql.h"
#include "platform/db/sqlite_functions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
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

struct Size {
    const char* label; // appended to the family name; empty for none
    double gramaj;
    double price;
};

struct Family {
    const char* name;
    Unit unit;
    int kdv;
    std::initializer_list<Size> sizes;
    BarcodeType barcodeType = EAN13;
    const char* mensei = "Türkiye";
};

// Packaged goods; prices in TL for the central depot.
const Family kFamilies[] = {
    {"Çaykur Rize Çayı", ADET, 1, {{"1000 g", 1000, 205.00}, {"500 g", 500, 110.00}}},
    {"Çaykur Tiryaki Çayı", ADET, 1, {{"1000 g", 1000, 215.00}, {"2000 g", 2000, 410.00}}},
    {"Çaykur Filiz Çayı", ADET, 1, {{"1000 g", 1000, 195.00}}},
    {"Çaykur Altınbaş Çay", ADET, 1, {{"500 g", 500, 129.90}}},
    {"Doğuş Karadeniz Çayı", ADET, 1, {{"1000 g", 1000, 189.90}, {"500 g", 500, 99.90}}},
    {"Lipton Yellow Label Demlik Poşet Çay", PAKET, 1, {{"100'lü", 320, 142.50}}},
    {"Doğadan Ihlamur Bitki Çayı", PAKET, 1, {{"20'li", 40, 39.90}}},
    {"Doğadan Yeşil Çay Limonlu", PAKET, 1, {{"20'li", 35, 42.50}}},
    {"Kurukahveci Mehmet Efendi Türk Kahvesi",
     ADET,
     1,
     {{"100 g", 100, 58.50}, {"250 g", 250, 139.90}}},
    {"Nescafé Classic", ADET, 1, {{"100 g", 100, 119.90}, {"200 g", 200, 225.00}}},
    {"Nescafé 3ü1 Arada", PAKET, 1, {{"10'lu", 175, 72.50}}},
    {"Jacobs Monarch Filtre Kahve", ADET, 1, {{"500 g", 500, 249.90}}, EAN13, "Almanya"},
    {"Pınar Süt", ADET, 1, {{"1 L", 1000, 34.50}, {"500 ml", 500, 19.75}, {"200 ml", 200, 9.90}}},
    {"Pınar Çilekli Süt", ADET, 1, {{"200 ml", 200, 12.50}}, EAN8},
    {"Pınar Kakaolu Süt", ADET, 1, {{"200 ml", 200, 12.50}}, EAN8},
    {"Sütaş Süt", ADET, 1, {{"1 L", 1000, 33.90}}},
    {"Sütaş Laktozsuz Süt", ADET, 1, {{"1 L", 1000, 44.90}}},
    {"İçim Ayran", ADET, 1, {{"1 L", 1000, 29.90}, {"200 ml", 200, 8.50}}},
    {"Sütaş Ayran", ADET, 1, {{"300 ml", 300, 11.50}}},
    {"Sek Kefir", ADET, 1, {{"1 L", 1000, 44.90}}},
    {"Sütaş Tam Yağlı Yoğurt", ADET, 1, {{"1000 g", 1000, 64.90}, {"2000 g", 2000, 119.90}}},
    {"Eker Süzme Yoğurt", ADET, 1, {{"1000 g", 1000, 89.90}}},
    {"Pınar Labne", ADET, 1, {{"200 g", 200, 54.90}}},
    {"Sek Kaşar Peyniri", ADET, 1, {{"200 g", 200, 74.90}, {"400 g", 400, 142.50}}},
    {"Pınar Beyaz Peynir", ADET, 1, {{"500 g", 500, 129.90}}},
    {"Sütaş Krem Peynir", ADET, 1, {{"180 g", 180, 49.90}}},
    {"Torku Tereyağı", ADET, 1, {{"250 g", 250, 119.50}}},
    {"Sütaş Tereyağı", ADET, 1, {{"500 g", 500, 229.90}}},
    {"Keskinoğlu Yumurta", PAKET, 1, {{"10'lu", 630, 64.90}, {"15'li", 945, 94.90}}},
    {"Namet Dana Salam", ADET, 1, {{"100 g", 100, 54.90}}},
    {"Pınar Dana Sucuk", ADET, 1, {{"200 g", 200, 139.90}}},
    {"Uno Tost Ekmeği", ADET, 1, {{"650 g", 650, 39.90}}},
    {"Ülker Çokoprens", ADET, 1, {{"", 30, 8.50}, {"8'li Paket", 240, 59.90}}},
    {"Ülker Halley", PAKET, 1, {{"8'li", 236, 49.90}}},
    {"Ülker Albeni", ADET, 1, {{"40 g", 40, 12.50}}},
    {"Ülker Çikolatalı Gofret", ADET, 1, {{"36 g", 36, 7.90}}},
    {"Ülker Dido", ADET, 1, {{"35 g", 35, 11.50}}},
    {"Ülker Biskrem", ADET, 1, {{"100 g", 100, 16.50}}},
    {"Ülker Hanımeller", ADET, 1, {{"150 g", 150, 24.90}}},
    {"Ülker Sütlü Çikolata", ADET, 1, {{"60 g", 60, 22.50}, {"80 g", 80, 29.90}}},
    {"Ülker Antep Fıstıklı Çikolata", ADET, 1, {{"65 g", 65, 34.90}}},
    {"Şölen Çikolata Sütlü", ADET, 1, {{"80 g", 80, 24.90}}},
    {"Şölen Ozmo Burger", ADET, 1, {{"30 g", 30, 9.90}}},
    {"Şölen Ozmo Hoppo", ADET, 1, {{"40 g", 40, 8.90}}},
    {"Eti Burçak", ADET, 1, {{"123 g", 123, 19.90}, {"3'lü Paket", 369, 54.90}}},
    {"Eti Karam Bitter Çikolata", ADET, 1, {{"60 g", 60, 27.50}}},
    {"Eti Browni Gold", ADET, 1, {{"45 g", 45, 14.50}}},
    {"Eti Cin Portakallı", ADET, 1, {{"114 g", 114, 18.50}}},
    {"Eti Crax Çubuk Kraker", ADET, 1, {{"123 g", 123, 16.90}}},
    {"Eti Petibör", ADET, 1, {{"200 g", 200, 21.90}}},
    {"Eti Puf", ADET, 1, {{"18 g", 18, 6.50}}, EAN8},
    {"Torku Banada", ADET, 1, {{"400 g", 400, 79.90}}},
    {"Torku Kakaolu Fındık Kreması", ADET, 1, {{"700 g", 700, 129.90}}},
    {"Nutella Kakaolu Fındık Kreması", ADET, 1, {{"400 g", 400, 129.90}, {"750 g", 750, 219.90}}},
    {"Tadım Kavrulmuş Fındık İçi", ADET, 1, {{"150 g", 150, 99.90}}},
    {"Tadım Antep Fıstığı", ADET, 1, {{"150 g", 150, 149.90}}},
    {"Tadım Karışık Kuruyemiş", ADET, 1, {{"200 g", 200, 129.90}}},
    {"Peyman Ay Çekirdeği", ADET, 1, {{"300 g", 300, 42.50}}},
    {"Lay's Klasik Patates Cipsi", ADET, 1, {{"107 g", 107, 37.50}}},
    {"Doritos Taco Mısır Cipsi", ADET, 1, {{"113 g", 113, 39.90}}},
    {"Falım Sakız Damla Sakızlı", ADET, 1, {{"5'li", 25, 5.00}}, EAN8},
    {"Koska Tahin Helva", ADET, 1, {{"500 g", 500, 119.90}}},
    {"Koska Fıstıklı Lokum", ADET, 1, {{"500 g", 500, 149.90}}},
    {"Filiz Spagetti", ADET, 1, {{"500 g", 500, 19.90}}},
    {"Filiz Burgu Makarna", ADET, 1, {{"500 g", 500, 19.90}}},
    {"Filiz Erişte", ADET, 1, {{"500 g", 500, 34.90}}},
    {"Ankara Makarna Spagetti", ADET, 1, {{"500 g", 500, 17.90}}},
    {"Barilla Spagetti No:5", ADET, 1, {{"500 g", 500, 34.90}}, EAN13, "İtalya"},
    {"Yayla Baldo Pirinç", ADET, 1, {{"1 kg", 1000, 79.90}, {"2,5 kg", 2500, 189.90}}},
    {"Reis Basmati Pirinç", ADET, 1, {{"1 kg", 1000, 99.90}}},
    {"Duru Köftelik Bulgur", ADET, 1, {{"1 kg", 1000, 39.90}}},
    {"Duru Pilavlık Bulgur", ADET, 1, {{"1 kg", 1000, 39.90}, {"2,5 kg", 2500, 94.90}}},
    {"Yayla Kırmızı Mercimek", ADET, 1, {{"1 kg", 1000, 54.90}}},
    {"Yayla Nohut", ADET, 1, {{"1 kg", 1000, 64.90}}},
    {"Yayla Kuru Fasulye", ADET, 1, {{"1 kg", 1000, 79.90}}},
    {"Söke Buğday Unu", ADET, 1, {{"2 kg", 2000, 44.90}, {"5 kg", 5000, 104.90}}},
    {"Torku Toz Şeker", ADET, 1, {{"1 kg", 1000, 42.50}, {"5 kg", 5000, 199.90}}},
    {"Torku Küp Şeker", ADET, 1, {{"750 g", 750, 39.90}}},
    {"Billur Tuz İyotlu Sofra Tuzu", ADET, 1, {{"750 g", 750, 12.90}}},
    {"Tat Domates Salçası", ADET, 1, {{"830 g", 830, 64.90}}},
    {"Tukaş Biber Salçası", ADET, 1, {{"650 g", 650, 72.50}}},
    {"Tat Ketçap", ADET, 1, {{"600 g", 600, 54.90}}},
    {"Tat Mayonez", ADET, 1, {{"350 g", 350, 49.90}}},
    {"Tamek Çilek Reçeli", ADET, 1, {{"380 g", 380, 49.90}}},
    {"Tamek Vişne Reçeli", ADET, 1, {{"380 g", 380, 49.90}}},
    {"Balparmak Çiçek Balı", ADET, 1, {{"460 g", 460, 179.90}, {"850 g", 850, 299.90}}},
    {"Koska Tahin", ADET, 1, {{"300 g", 300, 84.90}}},
    {"Koska Üzüm Pekmezi", ADET, 1, {{"800 g", 800, 99.90}}},
    {"Komili Sızma Zeytinyağı", ADET, 1, {{"1 L", 1000, 349.90}, {"2 L", 2000, 679.90}}},
    {"Yudum Ayçiçek Yağı", ADET, 1, {{"1 L", 1000, 74.90}, {"5 L", 5000, 349.90}}},
    {"Bizim Mutfak Margarin", ADET, 1, {{"250 g", 250, 22.50}}, EAN8},
    {"Knorr Domates Çorbası", ADET, 1, {{"69 g", 69, 24.90}}},
    {"Knorr Mercimek Çorbası", ADET, 1, {{"76 g", 76, 24.90}}},
    {"Dr. Oetker Kabartma Tozu", ADET, 1, {{"10 g", 10, 4.50}}, EAN8},
    {"Dr. Oetker Vanilin", ADET, 1, {{"5 g", 5, 3.90}}, EAN8},
    {"Bağdat Pul Biber", ADET, 1, {{"75 g", 75, 29.90}}},
    {"Bağdat Kimyon", ADET, 1, {{"60 g", 60, 24.90}}},
    {"Bağdat Karabiber", ADET, 1, {{"70 g", 70, 32.50}}},
    {"Marmarabirlik Siyah Zeytin", ADET, 1, {{"400 g", 400, 119.90}}},
    {"Dardanel Ton Balığı", ADET, 1, {{"150 g", 150, 69.90}, {"2x80 g", 160, 74.90}}},
    {"Superfresh Bezelye", ADET, 1, {{"450 g", 450, 49.90}}},
    {"Erikli Doğal Kaynak Suyu",
     ADET,
     10,
     {{"500 ml", 500, 5.50}, {"1,5 L", 1500, 9.50}, {"5 L", 5000, 24.90}}},
    {"Erikli Su", PAKET, 10, {{"6x1,5 L", 9000, 54.90}}},
    {"Uludağ Gazoz", ADET, 10, {{"250 ml", 250, 12.50}, {"1 L", 1000, 24.90}}},
    {"Beypazarı Maden Suyu", ADET, 10, {{"200 ml", 200, 6.50}}, EAN8},
    {"Beypazarı Maden Suyu 6'lı", PAKET, 10, {{"6x200 ml", 1200, 36.50}}},
    {"Kızılay Maden Suyu", ADET, 10, {{"200 ml", 200, 6.00}}},
    {"Coca-Cola", ADET, 20, {{"330 ml", 330, 22.50}, {"1 L", 1000, 34.90}, {"2,5 L", 2500, 59.90}}},
    {"Cappy Vişne Nektarı", ADET, 10, {{"1 L", 1000, 39.90}}},
    {"Dimes Şeftali Nektarı", ADET, 10, {{"1 L", 1000, 36.90}}},
    {"Dimes Portakal Suyu", ADET, 10, {{"1 L", 1000, 49.90}}},
    {"Lipton Ice Tea Şeftali", ADET, 10, {{"330 ml", 330, 19.90}}},
    {"Red Bull Enerji İçeceği", ADET, 20, {{"250 ml", 250, 49.90}}, EAN13, "Avusturya"},
    {"Omo Matik Toz Deterjan", ADET, 20, {{"4 kg", 4000, 289.90}}},
    {"Bingo Sıvı Çamaşır Deterjanı", ADET, 20, {{"3 L", 3000, 189.90}}},
    {"Fairy Bulaşık Deterjanı Limonlu", ADET, 20, {{"650 ml", 650, 74.90}}},
    {"Pril Bulaşık Deterjanı", ADET, 20, {{"675 ml", 675, 59.90}}},
    {"Domestos Çamaşır Suyu", ADET, 20, {{"750 ml", 750, 54.90}}},
    {"Yumoş Yumuşatıcı Lilyum", ADET, 20, {{"1440 ml", 1440, 119.90}}},
    {"Selpak Tuvalet Kağıdı", PAKET, 20, {{"32'li", 0, 289.90}}},
    {"Solo Kağıt Havlu", PAKET, 20, {{"12'li", 0, 199.90}}},
    {"Selpak Peçete", PAKET, 20, {{"100'lü", 0, 27.90}}},
    {"Duru Sabun", PAKET, 20, {{"4x150 g", 600, 69.90}}},
    {"Elidor Şampuan", ADET, 20, {{"500 ml", 500, 99.90}}},
    {"Colgate Diş Macunu", ADET, 20, {{"100 ml", 100, 69.90}}},
    {"Signal Diş Fırçası Orta", ADET, 20, {{"", 0, 39.90}}, EAN8},
    {"Arko Tıraş Köpüğü", ADET, 20, {{"200 ml", 200, 64.90}}},
    {"Kâğıt Bardak", PAKET, 20, {{"50'li", 0, 34.90}}},
    {"Pınar Yarım Yağlı Süt", ADET, 1, {{"1 L", 1000, 32.90}}},
    {"Sütaş Kaymak", ADET, 1, {{"200 g", 200, 84.90}}},
    {"Sütaş Lor Peyniri", ADET, 1, {{"500 g", 500, 44.90}}},
    {"Pınar Süzme Peynir", ADET, 1, {{"500 g", 500, 119.90}}},
    {"Muratbey Örgü Peyniri", ADET, 1, {{"200 g", 200, 89.90}}},
    {"Sek Ayran", ADET, 1, {{"1,5 L", 1500, 39.90}}},
    {"Danone Danino Çilekli", PAKET, 1, {{"6'lı", 300, 69.90}}},
    {"Pınar Tulum Peyniri", ADET, 1, {{"300 g", 300, 139.90}}},
    {"Banvit Piliç Sosis", ADET, 1, {{"400 g", 400, 79.90}}},
    {"Pınar Piliç Jambon", ADET, 1, {{"100 g", 100, 49.90}}},
    {"Namet Kangal Sucuk", ADET, 1, {{"250 g", 250, 179.90}}},
    {"Tariş Yeşil Zeytin Kırma", ADET, 1, {{"500 g", 500, 109.90}}},
    {"Tamek Kayısı Reçeli", ADET, 1, {{"380 g", 380, 52.50}}},
    {"Seyidoğlu Tahin Pekmez", ADET, 1, {{"700 g", 700, 129.90}}},
    {"Balparmak Kestane Balı", ADET, 1, {{"225 g", 225, 219.90}}},
    {"Ülker Kahvaltılık Çikolata", ADET, 1, {{"350 g", 350, 74.90}}},
    {"Sarelle Fındık Ezmesi", ADET, 1, {{"350 g", 350, 119.90}}},
    {"Eti Hoşbeş Gofret", ADET, 1, {{"142 g", 142, 24.90}}},
    {"Eti Tutku", ADET, 1, {{"100 g", 100, 14.90}}},
    {"Eti Form Kepekli Bisküvi", ADET, 1, {{"267 g", 267, 44.90}}},
    {"Ülker Rondo", ADET, 1, {{"61 g", 61, 12.90}}},
    {"Ülker Bizim Mutfak Kurabiye", ADET, 1, {{"220 g", 220, 29.90}}},
    {"Ülker Krispi Kraker", ADET, 1, {{"76 g", 76, 12.50}}},
    {"Ülker Napoliten", ADET, 1, {{"33 g", 33, 9.50}}, EAN8},
    {"Ülker Metro", ADET, 1, {{"36 g", 36, 14.50}}},
    {"Nestlé Damak Antep Fıstıklı", ADET, 1, {{"60 g", 60, 39.90}}},
    {"Nestlé Crunch", ADET, 1, {{"30 g", 30, 17.50}}},
    {"Kent Boringer Sütlü Çikolata", ADET, 1, {{"80 g", 80, 27.50}}},
    {"Kent Toffix Karamel", ADET, 1, {{"400 g", 400, 69.90}}},
    {"Haribo Altın Ayıcık", ADET, 1, {{"80 g", 80, 24.90}}},
    {"Tadelle Fındıklı Gofret", ADET, 1, {{"30 g", 30, 11.90}}},
    {"Pringles Original", ADET, 1, {{"165 g", 165, 79.90}}, EAN13, "Belçika"},
    {"Ruffles Originals", ADET, 1, {{"107 g", 107, 37.50}}},
    {"Çerezza Sade Mısır", ADET, 1, {{"90 g", 90, 19.90}}},
    {"Patos Baharatlı Mısır Cipsi", ADET, 1, {{"112 g", 112, 32.50}}},
    {"Tadım Kavrulmuş Leblebi", ADET, 1, {{"200 g", 200, 49.90}}},
    {"Tadım Kaju", ADET, 1, {{"100 g", 100, 94.90}}},
    {"Peyman Bahçeden Karışık", ADET, 1, {{"150 g", 150, 69.90}}},
    {"Filiz Kelebek Makarna", ADET, 1, {{"500 g", 500, 19.90}}},
    {"Filiz Arpa Şehriye", ADET, 1, {{"500 g", 500, 19.90}}},
    {"Pastavilla Spagetti", ADET, 1, {{"500 g", 500, 18.50}}},
    {"Nuh'un Ankara Makarnası Fiyonk", ADET, 1, {{"500 g", 500, 18.90}}},
    {"Oba Tam Buğday Spagetti", ADET, 1, {{"500 g", 500, 27.90}}},
    {"Duru Osmancık Pirinç", ADET, 1, {{"1 kg", 1000, 69.90}, {"2,5 kg", 2500, 164.90}}},
    {"Yayla Yeşil Mercimek", ADET, 1, {{"1 kg", 1000, 69.90}}},
    {"Yayla Barbunya", ADET, 1, {{"1 kg", 1000, 99.90}}},
    {"Sinangil Tam Buğday Unu", ADET, 1, {{"1 kg", 1000, 34.90}}},
    {"Pakmaya Kuru Maya", PAKET, 1, {{"3'lü", 30, 12.50}}, EAN8},
    {"Dr. Oetker Puding Kakaolu", ADET, 1, {{"110 g", 110, 24.90}}},
    {"Dr. Oetker Krem Şanti", ADET, 1, {{"75 g", 75, 29.90}}},
    {"Torku Pudra Şekeri", ADET, 1, {{"250 g", 250, 14.90}}},
    {"Bağdat Sumak", ADET, 1, {{"80 g", 80, 27.50}}},
    {"Bağdat Nane", ADET, 1, {{"50 g", 50, 19.90}}},
    {"Tat Közlenmiş Biber", ADET, 1, {{"680 g", 680, 69.90}}},
    {"Tat Bezelye Konservesi", ADET, 1, {{"400 g", 400, 39.90}}},
    {"Tukaş Türlü", ADET, 1, {{"400 g", 400, 44.90}}},
    {"Öncü Domates Salçası", ADET, 1, {{"830 g", 830, 59.90}}},
    {"Knorr Tavuk Suyu Bulyon", PAKET, 1, {{"6'lı", 60, 24.90}}},
    {"Knorr Ezogelin Çorbası", ADET, 1, {{"74 g", 74, 24.90}}},
    {"Calvé Barbekü Sos", ADET, 1, {{"245 g", 245, 44.90}}},
    {"Kırlangıç Limon Sosu", ADET, 1, {{"500 ml", 500, 19.90}}},
    {"Kühne Turşu Salatalık", ADET, 1, {{"670 g", 670, 59.90}}, EAN13, "Almanya"},
    {"Dardanel Ton Balığı Acılı", ADET, 1, {{"150 g", 150, 72.50}}},
    {"Superfresh Pizza Karışık", ADET, 1, {{"350 g", 350, 119.90}}},
    {"Superfresh Patates Kızartmalık", ADET, 1, {{"1000 g", 1000, 89.90}}},
    {"Banvit Piliç Nugget", ADET, 1, {{"400 g", 400, 109.90}}},
    {"Algida Maraş Usulü Dondurma", ADET, 1, {{"500 ml", 500, 119.90}}},
    {"Golf Vişneli Dondurma", ADET, 1, {{"80 ml", 80, 24.90}}, EAN8},
    {"Uno Çavdarlı Ekmek", ADET, 1, {{"450 g", 450, 42.50}}},
    {"Untad Galeta Unu", ADET, 1, {{"200 g", 200, 19.90}}},
    {"Ülker Bebe Bisküvisi", ADET, 1, {{"172 g", 172, 39.90}}},
    {"Hero Baby Meyve Püresi", ADET, 1, {{"125 g", 125, 29.90}}},
    {"Prima Bebek Bezi Maxi", PAKET, 20, {{"40'lı", 0, 449.90}}},
    {"Sleepy Islak Havlu", PAKET, 20, {{"90'lı", 0, 49.90}}},
    {"Pedigree Köpek Maması", ADET, 20, {{"3 kg", 3000, 349.90}}},
    {"Whiskas Kedi Maması Tavuklu", ADET, 20, {{"1,4 kg", 1400, 219.90}}},
    {"Hayat Su", ADET, 10, {{"19 L", 19000, 89.90}}},
    {"Sırma Su", ADET, 10, {{"500 ml", 500, 5.00}, {"1,5 L", 1500, 9.00}}},
    {"Uludağ Frutti Limonata", ADET, 10, {{"1 L", 1000, 34.90}}},
    {"Fanta Portakal", ADET, 20, {{"1 L", 1000, 32.50}}},
    {"Pepsi", ADET, 20, {{"330 ml", 330, 19.90}, {"1 L", 1000, 32.50}}},
    {"Çamlıca Gazoz", ADET, 10, {{"1 L", 1000, 22.50}}},
    {"Pınar Meyve Suyu Karışık", ADET, 10, {{"1 L", 1000, 39.90}}},
    {"Dimes Active Nar", ADET, 10, {{"1 L", 1000, 54.90}}},
    {"Lipton Ice Tea Limon", ADET, 10, {{"1,5 L", 1500, 39.90}}},
    {"Sırma Soda Limonlu", ADET, 10, {{"200 ml", 200, 6.50}}, EAN8},
    {"Tamek Domates Suyu", ADET, 10, {{"1 L", 1000, 44.90}}},
    {"Nescafé Gold", ADET, 1, {{"100 g", 100, 169.90}}},
    {"Tchibo Türk Kahvesi", ADET, 1, {{"100 g", 100, 54.90}}},
    {"Ariel Toz Deterjan", ADET, 20, {{"4 kg", 4000, 299.90}}},
    {"Persil Sıvı Deterjan", ADET, 20, {{"2,6 L", 2600, 219.90}}},
    {"Finish Bulaşık Makinesi Tableti", PAKET, 20, {{"40'lı", 0, 249.90}}},
    {"Cif Krem Temizleyici", ADET, 20, {{"750 ml", 750, 69.90}}},
    {"Mr. Muscle Cam Temizleyici", ADET, 20, {{"750 ml", 750, 59.90}}},
    {"Vernel Yumuşatıcı", ADET, 20, {{"1440 ml", 1440, 109.90}}},
    {"Koroplast Çöp Torbası Büyük Boy", PAKET, 20, {{"10'lu", 0, 44.90}}},
    {"Koroplast Streç Film", ADET, 20, {{"30 m", 0, 39.90}}},
    {"Paşabahçe Su Bardağı", PAKET, 20, {{"6'lı", 0, 129.90}}},
    {"Head & Shoulders Şampuan", ADET, 20, {{"400 ml", 400, 139.90}}},
    {"Dove Duş Jeli", ADET, 20, {{"500 ml", 500, 119.90}}},
    {"Nivea Krem", ADET, 20, {{"150 ml", 150, 99.90}}, EAN13, "Almanya"},
    {"Rexona Deodorant", ADET, 20, {{"150 ml", 150, 89.90}}},
    {"Ipana Diş Macunu", ADET, 20, {{"75 ml", 75, 49.90}}},
    {"Gillette Blue II Tıraş Bıçağı", PAKET, 20, {{"5'li", 0, 79.90}}},
    {"Orkid Ped Normal", PAKET, 20, {{"10'lu", 0, 59.90}}},
    {"Pınar Kolonya Limon", ADET, 20, {{"400 ml", 400, 74.90}}},
    {"Eyüp Sabri Tuncer Kolonya", ADET, 20, {{"150 ml", 150, 89.90}}},
    {"Duracell Kalem Pil AA", PAKET, 20, {{"4'lü", 0, 119.90}}, EAN13, "Belçika"},
    {"Philips LED Ampul 9 W", ADET, 20, {{"", 0, 69.90}}},
    {"Kibrit", PAKET, 20, {{"10'lu", 0, 9.90}}, EAN8},
    // Sold from the tap by the litre.
    {"Açık Sızma Zeytinyağı", LT, 1, {{"", 1000, 280.00}}, EAN13, "Ayvalık"},
    {"Açık Günlük Süt", LT, 1, {{"", 1000, 28.00}}},
    // Free of charge: refused by the zero-price rule.
    {"Bez Alışveriş Çantası (Promosyon)", ADET, 20, {{"", 0, 0.00}}},
};

struct Weighed {
    const char* name;
    const char* prefix; // 27 meat, 28 deli, 29 produce
    double pricePerKg;
    const char* mensei;
};

const Weighed kWeighed[] = {
    {"Dana Kıyma", "27", 549.90, "Türkiye"},
    {"Dana Kuşbaşı", "27", 599.90, "Türkiye"},
    {"Dana Antrikot", "27", 749.90, "Türkiye"},
    {"Kuzu Pirzola", "27", 799.90, "Türkiye"},
    {"Kasap Köfte", "27", 499.90, "Türkiye"},
    {"Kasap Sucuk", "27", 649.90, "Afyon"},
    {"Tavuk But", "27", 129.90, "Türkiye"},
    {"Tavuk Göğüs", "27", 169.90, "Türkiye"},
    {"Tavuk Kanat", "27", 149.90, "Türkiye"},
    {"Ezine Beyaz Peynir", "28", 349.90, "Çanakkale"},
    {"Eski Kaşar Peyniri", "28", 459.90, "Kars"},
    {"Erzincan Tulum Peyniri", "28", 399.90, "Erzincan"},
    {"Lor Peyniri", "28", 89.90, "Türkiye"},
    {"Gemlik Siyah Zeytin", "28", 219.90, "Bursa"},
    {"Kırma Yeşil Zeytin", "28", 179.90, "Türkiye"},
    {"Kayseri Pastırma", "28", 1199.90, "Kayseri"},
    {"Domates", "29", 24.90, "Antalya"},
    {"Salatalık", "29", 19.90, "Antalya"},
    {"Sivri Biber", "29", 39.90, "Mersin"},
    {"Patlıcan", "29", 29.90, "Adana"},
    {"Patates", "29", 14.90, "Niğde"},
    {"Kuru Soğan", "29", 12.90, "Türkiye"},
    {"Anamur Muz", "29", 59.90, "Mersin"},
    {"Amasya Elması", "29", 29.90, "Amasya"},
    {"Finike Portakalı", "29", 22.90, "Antalya"},
    {"Limon", "29", 34.90, "Mersin"},
    {"Çilek", "29", 89.90, "Aydın"},
    {"Karpuz", "29", 9.90, "Adana"},
    {"Sultaniye Üzüm", "29", 49.90, "Manisa"},
    {"Ispanak", "29", 24.90, "Türkiye"},
};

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
const Size kBenchSizes[] = {{"100 g", 100, 0},  {"150 g", 150, 0},  {"200 g", 200, 0},
                            {"250 g", 250, 0},  {"400 g", 400, 0},  {"500 g", 500, 0},
                            {"750 g", 750, 0},  {"1 kg", 1000, 0},  {"2 kg", 2000, 0},
                            {"200 ml", 200, 0}, {"330 ml", 330, 0}, {"500 ml", 500, 0},
                            {"1 L", 1000, 0},   {"1,5 L", 1500, 0}, {"2,5 L", 2500, 0},
                            {"3'lü", 0, 0},     {"6'lı", 0, 0},     {"10'lu", 0, 0}};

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
-- Weighed articles get their barcode label from the scale: no file for type 3, label 3.
INSERT INTO STOK_BARKOD_DOSYA (BARKODTIPID, BARKODETIKETID, DOSYADI) VALUES
    (1, 1, 'demo/raf_etiketi.fr3'), (2, 1, 'demo/raf_etiketi.fr3'), (3, 1, 'demo/raf_etiketi.fr3'),
    (1, 2, 'demo/indirim_etiketi.fr3'), (2, 2, 'demo/indirim_etiketi.fr3'),
    (3, 2, 'demo/indirim_etiketi.fr3'),
    (1, 3, 'demo/zpl_50x30.prn'), (2, 3, 'demo/zpl_50x30.prn');
INSERT INTO SETTINGS (NAME, VALUE) VALUES ('ISSIFIRFIYATETIKET', '0'), ('ETIKETDEPOID', '2');
)sql");
    }

    void demoArticles() {
        Random rnd(20240601);
        int family = 0;
        for (const Family& f : kFamilies) {
            ++family;
            int variant = 0;
            for (const Size& s : f.sizes) {
                ++variant;
                std::string name = f.name;
                if (*s.label)
                    name += std::string(" ") + s.label;
                int id = addArticle(name, f.unit, f.kdv, f.barcodeType, s.gramaj, f.mensei);

                std::string main =
                    f.barcodeType == EAN8
                        ? withCheckDigit(numbered("869", family * 10 + variant, 4))
                        : withCheckDigit(numbered("869", family * 100000LL + 1000 + variant, 9));
                barcode_(id, main, 1, 0);
                // Every fourth article also carries the barcode of an older package.
                if (id % 4 == 0)
                    barcode_(id, withCheckDigit(numbered("868", id, 9)), 0, 0);

                prices(rnd, id, s.price, f.unit == KG);
                if (s.price > 0 && id % 9 == 1)
                    promotion(id, s.price, promotionCount_++);
            }
        }
        int plu = 0;
        for (const Weighed& w : kWeighed) {
            int id = addArticle(w.name, KG, 1, TERAZI, 1000, w.mensei);
            barcode_(id, numbered(w.prefix, ++plu, 5), 1, 1);
            prices(rnd, id, w.pricePerKg, true);
            if (plu % 5 == 1)
                promotion(id, w.pricePerKg, promotionCount_++);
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
                barcode_(id, numbered("27", ++weighedPlu, 5), 1, 1);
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
                   const char* mensei, std::optional<std::string> code = std::nullopt) {
        int id = ++lastArticleId_;
        article_(id, code ? *code : numbered("ST", id, 5), name, int(unit),
                 unit == PAKET ? 12.0 : 1.0, double(kdv), double(kdv), int(type), gramaj, mensei);
        return id;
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
    Database db(path);
    db.exec("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; PRAGMA foreign_keys = ON;");
    db.exec("BEGIN");
    db.exec(embedded_sql::schema);
    db.exec(embedded_sql::procedures);
    {
        Filler filler(db);
        filler.fixedRows();
        filler.demoArticles();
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

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4)
        return usage();
    std::string_view mode = argv[1];
    namespace fs = std::filesystem;
    if (mode == "pgdata") {
        if (argc != 4)
            return usage();
        fs::path out = argv[3];
        fs::path temp = out;
        temp += ".tmp";
        try {
            dumpForPostgres(argv[2], temp.string());
            fs::rename(temp, out);
        } catch (const std::exception& e) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            std::fprintf(stderr, "make_db: %s\n", e.what());
            return 1;
        }
        return 0;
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

    fs::path out = argv[2];
    fs::path temp = out;
    temp += ".tmp";
    try {
        if (out.has_parent_path())
            fs::create_directories(out.parent_path());
        fs::remove(temp);
        build(temp.string(), bench, articles);
        fs::rename(temp, out);
    } catch (const std::exception& e) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        std::fprintf(stderr, "make_db: %s\n", e.what());
        return 1;
    }
    return 0;
}
