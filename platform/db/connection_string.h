#pragma once
#include <QString>

#include <utility>
#include <vector>

namespace db {

// An OLE DB connection string: "key=value" pairs split at ';'. Keys compare without regard
// to letter case and outer blanks; values may be quoted with '"' or '\'' (the quote doubled
// inside).
class ConnectionString {
  public:
    ConnectionString() = default;
    explicit ConnectionString(const QString& text);

    // The value of the last pair with this key (for "Provider" the first); empty when absent.
    QString value(QStringView key) const;
    bool contains(QStringView key) const;
    // Replaces every pair with this key by one pair at the place of the first (or at the end).
    void setValue(const QString& key, const QString& value);
    void remove(QStringView key);

    const std::vector<std::pair<QString, QString>>& pairs() const { return pairs_; }
    QString toString() const;

    // "key=value" with the value quoted when it holds ';', '=', a quote or outer blanks.
    static QString pair(const QString& key, const QString& value);
    static QString quoteValue(const QString& value);

  private:
    std::vector<std::pair<QString, QString>> pairs_;
};

} // namespace db
