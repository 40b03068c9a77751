/*
 * Reads and writes OLE DB connection strings as an ordered list of key/value pairs. Parsing splits
 * on ';', reads '==' in a key as '=', unquotes quoted values, and drops pairs that have no '=' or
 * an empty key. Writing doubles '=' in keys and quotes values that would otherwise split or be
 * trimmed. Keys always compare trimmed and without regard to case.
 */
#include "platform/db/connection_string.h"

#include <QStringList>

namespace db {
namespace {

bool sameKey(QStringView a, QStringView b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

bool isProvider(QStringView key) {
    return sameKey(key, u"Provider");
}

} // namespace

ConnectionString::ConnectionString(const QString& text) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // key: up to '=' (a doubled "==" stands for '=' inside the key)
        QString key;
        while (i < n && text[i] != QLatin1Char(';')) {
            if (text[i] == QLatin1Char('=')) {
                // A doubled '=' stays in the key: "a==b=c" gives key "a=b" with value "c".
                if (i + 1 < n && text[i + 1] == QLatin1Char('=')) {
                    key += QLatin1Char('=');
                    i += 2;
                    continue;
                }
                break;
            }
            key += text[i++];
        }
        key = key.trimmed();
        // "Foo;" or a trailing "Foo" has no '=' and is skipped. ++i steps past the ';' or past the
        // end.
        if (i >= n || text[i] == QLatin1Char(';')) {
            // a pair without '=' carries nothing
            ++i;
            continue;
        }
        ++i; // '='
        while (i < n && text[i].isSpace())
            ++i;
        QString value;
        // A quoted value keeps its blanks and any ';'. A doubled quote stands for one quote:
        // 'it''s' gives it's. An unclosed quote takes the rest of the text.
        if (i < n && (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\''))) {
            const QChar quote = text[i++];
            while (i < n) {
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            while (i < n && text[i] != QLatin1Char(';'))
                ++i; // blanks after the closing quote
        } else {
            while (i < n && text[i] != QLatin1Char(';'))
                value += text[i++];
            // Only unquoted values are trimmed, which is why quoteValue quotes values with outer
            // blanks.
            value = value.trimmed();
        }
        ++i; // ';'
        // A pair with an empty key, such as "=x", is dropped after its value has been read.
        if (!key.isEmpty())
            pairs_.emplace_back(key, value);
    }
}

QString ConnectionString::value(QStringView key) const {
    // For Provider the first pair wins; for every other key the last one does. "User=a;User=b"
    // gives "b".
    if (isProvider(key)) {
        for (const auto& p : pairs_)
            if (sameKey(p.first, key))
                return p.second;
        return {};
    }
    for (auto it = pairs_.rbegin(); it != pairs_.rend(); ++it)
        if (sameKey(it->first, key))
            return it->second;
    return {};
}

bool ConnectionString::contains(QStringView key) const {
    for (const auto& p : pairs_)
        if (sameKey(p.first, key))
            return true;
    return false;
}

// The first matching pair is updated in place and keeps its position. Later duplicates are erased,
// and a new key is appended at the end.
void ConnectionString::setValue(const QString& key, const QString& value) {
    bool placed = false;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (sameKey(it->first, key)) {
            if (!placed) {
                it->second = value;
                placed = true;
                ++it;
            } else {
                it = pairs_.erase(it);
            }
        } else {
            ++it;
        }
    }
    if (!placed)
        pairs_.emplace_back(key, value);
}

void ConnectionString::remove(QStringView key) {
    std::erase_if(pairs_, [&](const auto& p) { return sameKey(p.first, key); });
}

QString ConnectionString::quoteValue(const QString& value) {
    // These are the characters that parsing would split on, unquote or trim.
    const bool needs = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('=')) ||
                       value.contains(QLatin1Char('"')) || value.contains(QLatin1Char('\'')) ||
                       (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needs)
        return value;
    // Prefer the quote that the value does not hold; double it otherwise.
    const QChar quote = value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\''))
                            ? QLatin1Char('\'')
                            : QLatin1Char('"');
    // Example: "a\"b'c" holds both quotes, so '"' is chosen and doubled, giving "a""b'c" inside
    // double quotes.
    QString out = quote;
    for (QChar c : value) {
        out += c;
        if (c == quote)
            out += quote;
    }
    out += quote;
    return out;
}

QString ConnectionString::pair(const QString& key, const QString& value) {
    QString k = key;
    // Doubling '=' in a key lets the parser read it back as part of the key.
    k.replace(QLatin1Char('='), QLatin1String("=="));
    return k + QLatin1Char('=') + quoteValue(value);
}

QString ConnectionString::toString() const {
    QStringList parts;
    for (const auto& p : pairs_)
        parts << pair(p.first, p.second);
    // The pairs are joined with ';' and no trailing ';' is added.
    return parts.join(QLatin1Char(';'));
}

} // namespace db
