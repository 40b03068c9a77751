#include "platform/ini/ini_file.h"

#include "platform/os/ansi_codec.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/file.h>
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

bool writeAllAt(int fd, const QByteArray& bytes, off_t offset) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, p, static_cast<size_t>(left), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
        offset += n;
    }
    return true;
}

// Temporary copies are named ".<file name>.XXXXXX" (mkstemp) and stay locked (flock) while
// their write runs; a write killed half-way leaves an unlocked one behind.
QByteArray tempCopyPrefix(const QFileInfo& info) {
    return '.' + QFile::encodeName(info.fileName()) + '.';
}

bool isTempCopyName(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix))
        return false;
    for (const char c : name.substr(prefix.size()))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Removes the copies that earlier, killed writes left beside the file; they hold the whole
// settings, the database password included. Copies of writes still running are kept.
void removeLeftovers(const QFileInfo& info) {
    DIR* dir = ::opendir(QFile::encodeName(info.absolutePath()).constData());
    if (!dir)
        return;
    const QByteArray prefix = tempCopyPrefix(info);
    const std::string_view prefixView(prefix.constData(), static_cast<size_t>(prefix.size()));
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTempCopyName(entry->d_name, prefixView))
            continue;
        const int fd =
            ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            (void)::unlinkat(::dirfd(dir), entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

bool folderRefused(int error) {
    return error == EACCES || error == EPERM;
}

enum class Replace { Done, FolderRefused, Failed };

// Writes the whole file into a temporary copy beside it and renames that over the target.
// A new file gets mode 0600; an existing one keeps its mode and owner.
Replace replaceFile(const QString& path, const QByteArray& bytes, const struct stat* existing) {
    const QByteArray target = QFile::encodeName(path);
    const QFileInfo info(path);
    QByteArray tmpl;
    int fd = -1;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        tmpl = QFile::encodeName(info.absolutePath()) + '/' + tempCopyPrefix(info) + "XXXXXX";
        fd = ::mkstemp(tmpl.data()); // created with mode 0600
        if (fd < 0)
            return folderRefused(errno) ? Replace::FolderRefused : Replace::Failed;
        // Lost to another write's clean-up, which removes it: take a new name.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return Replace::Failed;
    bool ok = writeAllAt(fd, bytes, 0);
    if (ok && existing) {
        ok = ::fchmod(fd, existing->st_mode & 07777) == 0;
        if (ok)
            (void)::fchown(fd, existing->st_uid, existing->st_gid);
    }
    ok = ok && ::fsync(fd) == 0;
    int renameError = 0;
    if (ok && ::rename(tmpl.constData(), target.constData()) != 0) {
        renameError = errno;
        ok = false;
    }
    if (!ok)
        ::unlink(tmpl.constData());
    ::close(fd); // the lock is held until the copy has its final name
    if (!ok)
        return folderRefused(renameError) ? Replace::FolderRefused : Replace::Failed;
    const int dirFd = ::open(QFile::encodeName(info.absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
    return Replace::Done;
}

// Blank lines of `units` characters: CR LF pairs, then one LF when the number is odd.
QByteArray blankLines(qsizetype units, Encoding encoding) {
    QByteArray ascii = QByteArray("\r\n").repeated(units / 2);
    if (units % 2)
        ascii += '\n';
    if (encoding == Encoding::Ansi)
        return ascii;
    QByteArray wide;
    for (const char c : ascii)
        wide.append(c).append('\0');
    return wide;
}

// Puts the bytes over the file's and cuts the rest off. Shorter bytes are written with blank
// lines up to the file's length in the same write, so that the file is whole also between
// the write and the cut. Flushed before and after the cut.
bool overwrite(int fd, const QByteArray& bytes, Encoding encoding) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    const int unit = encoding == Encoding::Ansi ? 1 : 2;
    const qsizetype missing = (static_cast<qsizetype>(st.st_size) - bytes.size()) / unit;
    const QByteArray padding = missing > 0 ? blankLines(missing, encoding) : QByteArray();
    return writeAllAt(fd, bytes + padding, 0) && (padding.isEmpty() || ::fsync(fd) == 0) &&
           ::ftruncate(fd, bytes.size()) == 0 && ::fsync(fd) == 0;
}

// For a file that may be written in a folder that may not: the new bytes over the old, whole
// at every moment. On failure the old bytes are put back the same way.
bool rewriteInPlace(const QString& path, const QByteArray& bytes, const QByteArray& old,
                    Encoding encoding) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool ok = regular && overwrite(fd, bytes, encoding);
    if (!ok && regular)
        (void)overwrite(fd, old, encoding);
    return ::close(fd) == 0 && ok;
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
    const auto fail = [&](const QString& why = QString()) {
        throw IniFileError(QStringLiteral("%1 Dosyasına Yazılamadı.!").arg(fullPath) + why);
    };

    // A symbolic link stays in place; its target is rewritten.
    QString target = fullPath;
    if (info.isSymLink() && info.exists())
        target = info.canonicalFilePath();
    removeLeftovers(QFileInfo(target));

    // A line break would end the key's line and start lines that nobody wrote; a value is a C
    // string, as the system takes it.
    QString stored = value;
    if (const qsizetype nul = stored.indexOf(QChar(u'\0')); nul >= 0)
        stored.truncate(nul);
    if (stored.contains(u'\r') || stored.contains(u'\n'))
        fail(QStringLiteral(" Değer satır sonu içeremez."));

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
    QByteArray original;
    if (exists) {
        const auto bytes = readBytes(target);
        if (!bytes)
            fail();
        original = *bytes;
        content = decode(original);
    }

    const QString sec = trimBlanks(section).toString();
    const QString k = trimBlanks(key).toString();
    QString& text = content.text;
    const auto lines = splitLines(text);
    const Lookup at = find(text, lines, sec, k);

    if (!at.header) {
        if (!text.isEmpty() && !text.endsWith(u'\n') && !text.endsWith(u'\r'))
            text += QStringLiteral("\r\n");
        text += QChar(u'[') + sec + QStringLiteral("]\r\n") + k + QChar(u'=') + stored +
                QStringLiteral("\r\n");
    } else if (at.key) {
        const Line& l = lines[*at.key];
        const KeyLine kl = *keyLine(QStringView(text).sliced(l.start, l.end - l.start));
        text.replace(l.start + kl.valueStart, kl.valueEnd - kl.valueStart, stored);
    } else {
        const Line& after = lines[at.lastKey ? *at.lastKey : *at.header];
        QString entry = k + QChar(u'=') + stored + QStringLiteral("\r\n");
        if (after.next == after.end) // last line of the file, without a line break
            entry.prepend(QStringLiteral("\r\n"));
        text.insert(after.next, entry);
    }

    const QByteArray bytes = encode(content);
    switch (replaceFile(target, bytes, exists ? &st : nullptr)) {
    case Replace::Done:
        return;
    case Replace::FolderRefused:
        if (exists && rewriteInPlace(target, bytes, original, content.encoding))
            return;
        break;
    case Replace::Failed:
        break;
    }
    fail();
}

} // namespace ini
