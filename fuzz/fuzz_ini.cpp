// The settings file: read, write one key, read back; every other key reads as before.
// Input: "section TAB key TAB value" (UTF-8) up to the first LF, then the file's bytes; without
// an LF there is no file.
#include "fuzz/fuzz_support.h"
#include "platform/ini/ini_file.h"
#include "platform/os/ansi_codec.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <dirent.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

int entriesInFolder() {
    int n = 0;
    if (DIR* d = ::opendir(QFile::encodeName(scratchFolder()).constData())) {
        while (const dirent* e = ::readdir(d))
            n += e->d_name[0] != '.' || (e->d_name[1] != '\0' && e->d_name[1] != '.');
        ::closedir(d);
    }
    return n;
}

// Names as the program writes them: letters, digits and '_'.
QString asName(const QString& text, const char* fallback) {
    QString name;
    for (const QChar c : text)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
            c == u'_')
            name += c;
    return name.isEmpty() ? QString::fromLatin1(fallback) : name;
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

QString trimBlanks(QString s) {
    while (!s.isEmpty() && isBlank(s.front()))
        s.remove(0, 1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

bool sameName(const QString& a, const QString& b) {
    return trimBlanks(a).compare(trimBlanks(b), Qt::CaseInsensitive) == 0;
}

// Section and key names that the file seems to hold, a bounded number of each.
std::pair<QStringList, QStringList> namesIn(const QByteArray& bytes) {
    QString text;
    if (bytes.startsWith("\xFF\xFE"))
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                  (bytes.size() - 2) / 2);
    else
        text = os::decodeAnsi(bytes);
    QStringList sections, keys;
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        line = trimBlanks(line);
        const qsizetype close = line.lastIndexOf(u']');
        if (line.startsWith(u'[') && close > 0) {
            if (sections.size() < 16)
                sections << line.mid(1, close - 1);
        } else if (const qsizetype eq = line.indexOf(u'='); eq >= 0 && keys.size() < 16) {
            keys << line.left(eq);
        }
    }
    return {sections, keys};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype lf = input.indexOf('\n');
    const QStringList head = QString::fromUtf8(lf < 0 ? input : input.left(lf)).split(u'\t');
    const QString section = asName(head.value(0), "DB");
    const QString key = asName(head.value(1), "USERID");
    const QString value = head.mid(2).join(u'\t');

    const QString path = scratchFolder() + QStringLiteral("/Ayarlar.ini");
    QFile::remove(path);
    QByteArray before;
    if (lf >= 0) {
        before = input.mid(lf + 1);
        QFile f(path);
        check(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
    }

    auto [sections, keys] = namesIn(before);
    sections << section;
    keys << key;
    ini::IniFile file(path);
    std::vector<std::pair<std::pair<QString, QString>, QString>> others;
    for (const QString& s : sections)
        for (const QString& k : keys)
            if (!(sameName(s, section) && sameName(k, key)))
                others.push_back({{s, k}, file.readString(s, k, QStringLiteral("<def>"))});

    QString stored = value;
    if (const qsizetype nul = stored.indexOf(QChar(u'\0')); nul >= 0)
        stored.truncate(nul);
    try {
        file.writeString(section, key, value);
    } catch (const ini::IniFileError&) {
        // Only a value with a line break is refused here; nothing changes then.
        check(stored.contains(u'\r') || stored.contains(u'\n'));
        check(readFile(path) == (lf < 0 ? QByteArray("<missing>") : before));
        return 0;
    }
    check(!stored.contains(u'\r') && !stored.contains(u'\n'));
    check(entriesInFolder() == 1); // no temporary copy left behind

    for (const auto& [name, old] : others)
        check(file.readString(name.first, name.second, QStringLiteral("<def>")) == old);

    // A plain value that the file's encoding holds reads back as written, and writing it
    // again changes nothing.
    const bool utf16 = before.startsWith("\xFF\xFE");
    const bool plain =
        (stored.isEmpty() ||
         (!isBlank(stored.front()) && !isBlank(stored.back()) &&
          !(stored.size() >= 2 && (stored.front() == u'"' || stored.front() == u'\'') &&
            stored.back() == stored.front()))) &&
        (utf16 || os::decodeAnsi(os::encodeAnsi(stored)) == stored);
    if (plain) {
        check(file.readString(section, key, QStringLiteral("<def>")) == stored.left(2047));
        const QByteArray written = readFile(path);
        file.writeString(section, key, value);
        check(readFile(path) == written);
    }
    return 0;
}
