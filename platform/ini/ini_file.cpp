#include "platform/ini/ini_file.h"

#include "platform/os/ansi_codec.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ini {
namespace {

// GetPrivateProfileString is called with a 2048-character buffer.
constexpr qsizetype kMaxValueLength = 2047;

const QByteArray kUtf16Bom("\xFF\xFE", 2);

enum class Encoding { Ansi, Utf16Le };

struct Content {
    Encoding encoding = Encoding::Ansi;
    QString text; // without the byte-order mark
};

Content decode(const QByteArray& bytes) {
    Content c;
    if (!bytes.startsWith(kUtf16Bom)) {
        c.text = os::decodeAnsi(bytes);
        return c;
    }
    c.encoding = Encoding::Utf16Le;
    // Units are taken as they are (no validation), so a rewrite gives back the same bytes.
    // An odd final byte cannot be part of the text and is dropped.
    const qsizetype units = (bytes.size() - kUtf16Bom.size()) / 2;
    c.text.resize(units);
    const auto* src = reinterpret_cast<const uchar*>(bytes.constData()) + kUtf16Bom.size();
    for (qsizetype i = 0; i < units; ++i)
        c.text[i] = QChar(qFromLittleEndian<quint16>(src + 2 * i));
    return c;
}

QByteArray encode(const Content& c) {
    if (c.encoding == Encoding::Ansi)
        return os::encodeAnsi(c.text);
    QByteArray out = kUtf16Bom;
    out.resize(kUtf16Bom.size() + 2 * c.text.size());
    auto* dst = reinterpret_cast<uchar*>(out.data()) + kUtf16Bom.size();
    for (qsizetype i = 0; i < c.text.size(); ++i)
        qToLittleEndian<quint16>(c.text[i].unicode(), dst + 2 * i);
    return out;
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

QStringView trimBlanks(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

bool sameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One line of the file: [start, end) is its text, [end, next) its line break (CRLF, CR or LF,
// or nothing on a last line without one).
struct Line {
    qsizetype start;
    qsizetype end;
    qsizetype next;
};

std::vector<Line> splitLines(QStringView text) {
    std::vector<Line> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        qsizetype next = end;
        if (next < n && text[next] == u'\r')
            ++next;
        if (next < n && text[next] == u'\n' && (next == end || text[end] == u'\r'))
            ++next;
        lines.push_back({start, end, next});
        start = next;
    }
    return lines;
}

// "[ name ]" gives "name"; text after the closing bracket is ignored.
std::optional<QStringView> sectionName(QStringView line) {
    const QStringView t = trimBlanks(line);
    if (!t.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = t.lastIndexOf(u']');
    if (close <= 0)
        return std::nullopt;
    return trimBlanks(t.sliced(1, close - 1));
}

// A "name=value" line. The value's offsets are relative to the line, blanks excluded.
struct KeyLine {
    QStringView name;
    qsizetype valueStart;
    qsizetype valueEnd;
};

std::optional<KeyLine> keyLine(QStringView line) {
    const QStringView t = trimBlanks(line);
    if (t.isEmpty() || t.startsWith(u';') || sectionName(line))
        return std::nullopt;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    qsizetype vs = eq + 1, ve = line.size();
    while (vs < ve && isBlank(line[vs]))
        ++vs;
    while (ve > vs && isBlank(line[ve - 1]))
        --ve;
    return KeyLine{trimBlanks(line.first(eq)), vs, ve};
}

QString unquote(QStringView v) {
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.sliced(1, v.size() - 2).toString();
    return v.toString();
}

// Where a key sits in the file, or where it is missing from.
struct Lookup {
    std::optional<size_t> header;  // line of the first matching section
    std::optional<size_t> key;     // line of the first matching key in that section
    std::optional<size_t> lastKey; // last key line of that section
};

Lookup find(QStringView text, const std::vector<Line>& lines, QStringView section,
            QStringView key) {
    Lookup r;
    section = trimBlanks(section);
    key = trimBlanks(key);
    for (size_t i = 0; i < lines.size(); ++i) {
        const QStringView line = text.sliced(lines[i].start, lines[i].end - lines[i].start);
        if (const auto name = sectionName(line)) {
            if (r.header)
                break;
            if (sameName(*name, section))
                r.header = i;
            continue;
        }
        if (!r.header)
            continue;
        if (const auto kl = keyLine(line)) {
            r.lastKey = i;
            if (!r.key && sameName(kl->name, key))
                r.key = i;
        }
    }
    return r;
}

std::optional<QByteArray> readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

bool writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Writes the whole file into a temporary file beside it and renames that over the target.
// A new file gets mode 0600; an existing one keeps its mode and owner.
bool replaceFile(const QString& path, const QByteArray& bytes, const struct stat* existing) {
    const QByteArray target = QFile::encodeName(path);
    const QFileInfo info(path);
    QByteArray tmpl = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") +
                                        info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(tmpl.data()); // created with mode 0600
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, bytes);
    if (ok && existing) {
        ok = ::fchmod(fd, existing->st_mode & 07777) == 0;
        if (ok)
            (void)::fchown(fd, existing->st_uid, existing->st_gid);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tmpl.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(tmpl.constData());
        return false;
    }
    const int dirFd = ::open(QFile::encodeName(info.absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    QString fallback = defaultValue;
    while (fallback.endsWith(u' '))
        fallback.chop(1);
    fallback.truncate(kMaxValueLength);

    const auto bytes = readBytes(path_);
    if (!bytes)
        return fallback;
    const Content content = decode(*bytes);
    const QStringView text = content.text;
    const auto lines = splitLines(text);
    const Lookup at = find(text, lines, section, key);
    if (!at.key)
        return fallback;

    const Line& l = lines[*at.key];
    const QStringView line = text.sliced(l.start, l.end - l.start);
    const KeyLine kl = *keyLine(line);
    QString value = unquote(line.sliced(kl.valueStart, kl.valueEnd - kl.valueStart));
    // The value comes back as a C string.
    if (const qsizetype nul = value.indexOf(QChar(u'\0')); nul >= 0)
        value.truncate(nul);
    value.truncate(kMaxValueLength);
    return value;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    const QFileInfo info(path_);
    const QString fullPath = info.absoluteFilePath();
    const auto fail = [&] { throw IniFileError(QStringLiteral("Unable to write to ") + fullPath); };

    // A symbolic link stays in place; its target is rewritten.
    QString target = fullPath;
    if (info.isSymLink() && info.exists())
        target = info.canonicalFilePath();

    struct stat st {};
    const bool exists = ::stat(QFile::encodeName(target).constData(), &st) == 0;
    if (!exists && errno != ENOENT)
        fail();
    if (exists) {
        // A file without write permission is read-only, also for root.
        if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
            ::access(QFile::encodeName(target).constData(), W_OK) != 0)
            fail();
    }

    Content content;
    if (exists) {
        const auto bytes = readBytes(target);
        if (!bytes)
            fail();
        content = decode(*bytes);
    }

    const QString sec = trimBlanks(section).toString();
    const QString k = trimBlanks(key).toString();
    QString& text = content.text;
    const auto lines = splitLines(text);
    const Lookup at = find(text, lines, sec, k);

    if (!at.header) {
        if (!text.isEmpty() && !text.endsWith(u'\n') && !text.endsWith(u'\r'))
            text += QStringLiteral("\r\n");
        text += QChar(u'[') + sec + QStringLiteral("]\r\n") + k + QChar(u'=') + value +
                QStringLiteral("\r\n");
    } else if (at.key) {
        const Line& l = lines[*at.key];
        const KeyLine kl = *keyLine(QStringView(text).sliced(l.start, l.end - l.start));
        text.replace(l.start + kl.valueStart, kl.valueEnd - kl.valueStart, value);
    } else {
        const Line& after = lines[at.lastKey ? *at.lastKey : *at.header];
        QString entry = k + QChar(u'=') + value + QStringLiteral("\r\n");
        if (after.next == after.end) // last line of the file, without a line break
            entry.prepend(QStringLiteral("\r\n"));
        text.insert(after.next, entry);
    }

    if (!replaceFile(target, encode(content), exists ? &st : nullptr))
        fail();
}

} // namespace ini
