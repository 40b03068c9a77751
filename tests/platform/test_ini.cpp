/*
 * Checks ini::IniFile reading and writing of Ayarlar.ini against byte-exact file contents. Reads
 * take a section, key and default, and writes take a section, key and value; both go to the file
 * on disk at each call. Helpers build raw bytes, including NULs and UTF-16LE with a BOM, and
 * render bytes readably in failures. IniRead and IniWrite tables pin parsing, encoding, layout,
 * modes, symlinks, refusals and cleanup of temporary leftovers. IniWriteAsOperator runs writes
 * through a separate probe program as an ordinary user, in a folder that user cannot write,
 * including a kill at the truncation step.
 */
#include "platform/ini/ini_file.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// QByteArray(const char*) stops at the first NUL, so bytes suits only text without NULs.
QByteArray bytes(const char* s) {
    return QByteArray(s);
}

// rawBytes takes the array length N−1, so embedded NULs stay and only the literal's terminator is
// dropped: "a\0b" gives 3 bytes.
template <size_t N> QByteArray rawBytes(const char (&s)[N]) {
    return QByteArray(s, N - 1);
}

// An ASSERT in a void helper returns only from the helper. The failure is recorded, but the
// calling test goes on.
void putFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(content), content.size());
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // "<missing>" marks a file that could not be opened, so it never equals an expected empty
    // content.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// UTF-16LE with byte-order mark, as Windows writes it.
QByteArray utf16le(const QString& text) {
    QByteArray out("\xFF\xFE", 2);
    // Each UTF-16 code unit is written low byte first. A character outside the BMP arrives as two
    // surrogate units from QString's iteration.
    for (QChar c : text) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    return out;
}

// CR and LF print as \r and \n, and other control and non-ASCII bytes as \xHH. Wrong line endings
// or encodings then show in failure output.
std::string show(const QByteArray& b) {
    std::string s;
    for (char c : b) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '\r')
            s += "\\r";
        else if (u == '\n')
            s += "\\n";
        else if (u < 0x20 || u >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            s += hex;
        } else
            s += c;
    }
    return s;
}

// A comment line holding every byte value except the line breaks.
QByteArray everyByteComment() {
    // The leading ';' makes the line a comment. CR and LF are left out because either would end
    // the line.
    QByteArray line(";");
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n')
            line.append(static_cast<char>(b));
    return line + "\r\n";
}

// Each test gets a fresh temporary directory and a path to Ayarlar.ini inside it. The file itself
// is not created.
class IniTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString path;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("Ayarlar.ini");
    }

    QStringList filesInDir() const {
        // Hidden files are listed so dot-prefixed temporary files left by a write would show up.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

using IniRead = IniTest;
using IniWrite = IniTest;

// Each row writes the content and reads one key with default "<def>". Only a matching pair of
// outer quotes is removed. There are no inline comments, and the first duplicate wins. Only the
// first section of a given name is searched. A UTF-8 BOM counts as part of the first line, so it
// hides a header there.
TEST_F(IniRead, Table) {
    const struct {
        const char* name;
        QByteArray content;
        const char* section;
        const char* key;
        const char* expected; // the default is "<def>"
    } cases[] = {
        {"names ignore case", bytes("[s]\r\nname1=val1\r\n"), "S", "NaMe1", "val1"},
        {"blanks inside brackets", bytes("[ section1 ]\r\nk=v\r\n"), "section1", "k", "v"},
        {"requested names trimmed", bytes("[s]\r\nk=v\r\n"), " s ", " k ", "v"},
        {"double quotes removed", bytes("[s]\r\nname2=\"val2\"\r\n"), "s", "name2", "val2"},
        {"single quotes removed", bytes("[s]\r\nk='v'\r\n"), "s", "k", "v"},
        {"unmatched quote kept", bytes("[s]\r\nk=\"v\r\n"), "s", "k", "\"v"},
        {"quote inside kept", bytes("[s]\r\nk=\"a\"b\r\n"), "s", "k", "\"a\"b"},
        {"mixed quotes kept", bytes("[s]\r\nk=\"v'\r\n"), "s", "k", "\"v'"},
        {"lone quote kept", bytes("[s]\r\nk=\"\r\n"), "s", "k", "\""},
        {"blanks around name and value", bytes("[s]\r\n \t k  =  v  \r\n"), "s", "k", "v"},
        {"quotes keep blanks", bytes("[s]\r\nk=\" v \"\r\n"), "s", "k", " v "},
        {"split at first equals", bytes("[s]\r\nk=a=b\r\n"), "s", "k", "a=b"},
        {"no inline comment", bytes("[s]\r\nk=v ; note\r\n"), "s", "k", "v ; note"},
        {"comment line", bytes("[s]\r\n;k=v\r\n"), "s", "k", "<def>"},
        {"indented comment line", bytes("[s]\r\n  ;k=v\r\n"), "s", ";k", "<def>"},
        {"line without equals", bytes("[s]\r\nname3\r\n"), "s", "name3", "<def>"},
        {"empty value", bytes("[s]\r\nk=\r\n"), "s", "k", ""},
        {"first duplicate wins", bytes("[s]\r\nk=1\r\nk=2\r\n"), "s", "k", "1"},
        {"only first section searched", bytes("[s]\r\na=1\r\n[t]\r\n[S]\r\nk=2\r\n"), "s", "k",
         "<def>"},
        {"key of another section", bytes("[s]\r\na=1\r\n[t]\r\nk=2\r\n"), "s", "k", "<def>"},
        {"key before any section", bytes("k=1\r\n[s]\r\na=2\r\n"), "s", "k", "<def>"},
        {"missing section", bytes("[s]\r\nk=v\r\n"), "x", "k", "<def>"},
        {"text after bracket", bytes("[s] ; c\r\nk=v\r\n"), "s", "k", "v"},
        {"CR-only lines", bytes("[a]\rx=1\r[s]\rk=v\ry=2\r"), "s", "k", "v"},
        {"LF-only lines", bytes("[a]\nx=1\n[s]\nk=v\ny=2\n"), "s", "k", "v"},
        {"no final line break", bytes("[s]\r\nk=v"), "s", "k", "v"},
        {"blank lines between", bytes("\r\n[s]\r\n\r\n\r\nk=v\r\n\r\n"), "s", "k", "v"},
        {"UTF-8 BOM hides first header", bytes("\xEF\xBB\xBF[s]\r\nk=v\r\n"), "s", "k", "<def>"},
        {"UTF-8 BOM before blank line", bytes("\xEF\xBB\xBF\r\n[s]\r\nk=v\r\n"), "s", "k", "v"},
        {"value ends at NUL", rawBytes("[s]\r\nk=ab\0cd\r\n"), "s", "k", "ab"},
        {"UTF-16LE", utf16le(u"[s]\r\nk=\u015eube \u20ac\r\n"_qs), "s", "k", "Şube €"},
        {"UTF-16LE case-insensitive Turkish", utf16le(u"[\u015eUBE]\r\nk=1\r\n"_qs), "şube", "K",
         "1"},
    };
    // The same file is overwritten for each row, which relies on every read seeing the file as it
    // is on disk.
    for (const auto& c : cases) {
        putFile(path, c.content);
        const QString got = ini::IniFile(path).readString(QString::fromUtf8(c.section),
                                                          QString::fromUtf8(c.key), "<def>");
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << "row: " << c.name;
    }
}

TEST_F(IniRead, MissingFileGivesDefaultWithoutTrailingBlanks) {
    const ini::IniFile f(path);
    // The default comes back with trailing blanks removed but leading ones kept: "  a b  " gives "
    // a b".
    EXPECT_EQ(f.readString("DB", "CONNSTR", ""), "");
    EXPECT_EQ(f.readString("DB", "CONNSTR", "  a b  "), "  a b");
    EXPECT_FALSE(QFile::exists(path)) << "a read must not create the file";
}

TEST_F(IniRead, AnsiFileIsWindows1254) {
    // "[Şube]\r\nAd=Ağaç İş\r\n" in cp1254
    putFile(path, bytes("[\xDE\x75\x62\x65]\r\nAd=A\xF0\x61\xE7 \xDD\xFE\r\n"));
    // A file without a UTF-16 BOM is decoded byte by byte as cp1254. UTF-8 without a BOM therefore
    // yields one character per byte.
    EXPECT_EQ(ini::IniFile(path).readString("Şube", "Ad", ""), "Ağaç İş");
    // UTF-8 without BOM is read byte by byte as cp1254
    putFile(path, bytes("[s]\r\nk=\xC5\x9F\r\n")); // "ş"
    EXPECT_EQ(ini::IniFile(path).readString("s", "k", ""), u"Å\u0178"_qs);
}

TEST_F(IniRead, LongValueIsCutTo2047Characters) {
    const QString longValue = QString(2999, u'x') + u'y';
    putFile(path, "[DB]\r\nCONNSTR=" + longValue.toLatin1() + "\r\nNEXT=1\r\n");
    const ini::IniFile f(path);
    // Values and defaults are both cut at 2047 characters. NEXT is still found, so the over-long
    // line is consumed whole, not split.
    EXPECT_EQ(f.readString("DB", "CONNSTR", ""), longValue.left(2047));
    EXPECT_EQ(f.readString("DB", "NEXT", ""), "1");
    EXPECT_EQ(f.readString("DB", "NONE", QString(3000, u'd')).size(), 2047);
}

TEST_F(IniRead, EveryReadSeesTheFileOnDisk) {
    // Nothing is cached: the same object sees each rewrite and finally the removal.
    const ini::IniFile f(path);
    putFile(path, "[s]\r\nk=1\r\n");
    EXPECT_EQ(f.readString("s", "k", ""), "1");
    putFile(path, "[s]\r\nk=2\r\n");
    EXPECT_EQ(f.readString("s", "k", ""), "2");
    QFile::remove(path);
    EXPECT_EQ(f.readString("s", "k", "gone"), "gone");
}

// Rows start from no file or given bytes, write one key, and compare the whole file. Untouched
// lines keep their bytes and line endings, and new lines use CRLF. A new key goes after the
// section's last key line, before trailing comments, loose lines and blanks. A new section is
// appended at the end, after a line break if the file lacks one. A replaced value keeps the key's
// spelling and surrounding blanks.
TEST_F(IniWrite, LayoutTable) {
    const struct {
        const char* name;
        std::optional<QByteArray> before; // nullopt: no file
        const char* section;
        const char* key;
        const char* value;
        QByteArray after;
    } cases[] = {
        {"new file", std::nullopt, "App", "key", "string", bytes("[App]\r\nkey=string\r\n")},
        {"empty value", std::nullopt, "App", "key", "", bytes("[App]\r\nkey=\r\n")},
        {"names written trimmed", std::nullopt, " App ", " key ", "v", bytes("[App]\r\nkey=v\r\n")},
        {"empty existing file", bytes(""), "App", "key", "v", bytes("[App]\r\nkey=v\r\n")},
        {"new section at end, no blank line",
         bytes("[App1]\r\nkey1=string1\r\nkey2=string2\r\n[App2]\r\nkey4=string4\r\n"), "App3",
         "key5", "string5",
         bytes("[App1]\r\nkey1=string1\r\nkey2=string2\r\n[App2]\r\nkey4=string4\r\n"
               "[App3]\r\nkey5=string5\r\n")},
        {"line break added before new section",
         rawBytes("\0a\0b\0c\0d\0e\0f\0g\0h\0i\0j\0k\0l\0m\0n\0o\0"), "section1", "key1", "string1",
         rawBytes(
             "\0a\0b\0c\0d\0e\0f\0g\0h\0i\0j\0k\0l\0m\0n\0o\0\r\n[section1]\r\nkey1=string1\r\n")},
        {"LF-ended file gets no blank line", bytes("[a]\nx=1\n"), "b", "k", "v",
         bytes("[a]\nx=1\n[b]\r\nk=v\r\n")},
        {"new key after last key line", bytes("[App1]\r\nkey1=a\r\n\r\n[App2]\r\nk=b\r\n"), "app1",
         "key2", "c", bytes("[App1]\r\nkey1=a\r\nkey2=c\r\n\r\n[App2]\r\nk=b\r\n")},
        {"new key before trailing comment", bytes("[s]\r\na=1\r\n; note\r\nloose\r\n\r\n[t]\r\n"),
         "s", "b", "2", bytes("[s]\r\na=1\r\nb=2\r\n; note\r\nloose\r\n\r\n[t]\r\n")},
        {"new key in section without keys", bytes("[s]\r\n; only a comment\r\n[t]\r\nx=1\r\n"), "s",
         "k", "v", bytes("[s]\r\nk=v\r\n; only a comment\r\n[t]\r\nx=1\r\n")},
        {"new key after last line without break", bytes("[s]\r\na=1"), "s", "b", "2",
         bytes("[s]\r\na=1\r\nb=2\r\n")},
        {"header as last line without break", bytes("[s]"), "s", "b", "2", bytes("[s]\r\nb=2\r\n")},
        {"replace in place",
         bytes("; settings\r\n[DB]\r\nCONNSTR=x\r\nUSERID=5\r\n\r\n[DEPO]\r\nMERKEZDEPOID=1\r\n"),
         "db", "userid", "12",
         bytes("; settings\r\n[DB]\r\nCONNSTR=x\r\nUSERID=12\r\n\r\n[DEPO]\r\nMERKEZDEPOID=1\r\n")},
        {"replace keeps spelling and blanks", bytes("[s]\n  Key = \"old value\"  \nz=1"), "S",
         "KEY", "new", bytes("[s]\n  Key = new  \nz=1")},
        {"replace empty value", bytes("[s]\r\nk=\r\nz=1\r\n"), "s", "k", "v",
         bytes("[s]\r\nk=v\r\nz=1\r\n")},
        {"replace with empty value", bytes("[s]\r\nk=old\r\n"), "s", "k", "",
         bytes("[s]\r\nk=\r\n")},
        {"replace first duplicate only", bytes("[s]\r\nk=1\r\nk=2\r\n"), "s", "k", "3",
         bytes("[s]\r\nk=3\r\nk=2\r\n")},
        {"comment line is not the key", bytes("[s]\r\n;k=1\r\n"), "s", "k", "2",
         bytes("[s]\r\nk=2\r\n;k=1\r\n")},
        {"UTF-8 BOM before first header", bytes("\xEF\xBB\xBF[s]\r\nk=1\r\n"), "s", "k", "2",
         bytes("\xEF\xBB\xBF[s]\r\nk=1\r\n[s]\r\nk=2\r\n")},
        {"Turkish text as cp1254", bytes("; \xDE\x75\x62\x65\r\n[s]\r\n"), "s", "Ad", "Ağaç İş €",
         bytes("; \xDE\x75\x62\x65\r\n[s]\r\nAd=A\xF0\x61\xE7 \xDD\xFE \x80\r\n")},
        {"every byte of other lines kept", everyByteComment() + "[s]\r\nk=1\r\n", "s", "k", "2",
         everyByteComment() + "[s]\r\nk=2\r\n"},
        {"outside cp1254 becomes ?", std::nullopt, "s", "k", "a\u4E2D\U0001F600b",
         bytes("[s]\r\nk=a??b\r\n")},
    };
    for (const auto& c : cases) {
        // Removing first makes nullopt rows start with no file, whatever the previous row left.
        QFile::remove(path);
        if (c.before)
            putFile(path, *c.before);
        ini::IniFile(path).writeString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                       QString::fromUtf8(c.value));
        EXPECT_EQ(show(fileBytes(path)), show(c.after)) << "row: " << c.name;
    }
    // A successful write leaves no temporary file in the directory.
    EXPECT_EQ(filesInDir(), QStringList{"Ayarlar.ini"}) << "no temporary file left behind";
}

// A file read as UTF-16LE is written back as UTF-16LE. Characters outside cp1254 are then kept
// rather than turned into '?'.
TEST_F(IniWrite, Utf16FileStaysUtf16) {
    const QString before =
        u"[DB]\r\nCONNSTR=Data Source=\u015eube\r\n[DEPO]\r\nMERKEZDEPOID=1\r\n"_qs;
    putFile(path, utf16le(before));
    ini::IniFile f(path);
    EXPECT_EQ(f.readString("db", "connstr", ""), u"Data Source=\u015eube"_qs);

    f.writeString("DB", "CONNSTR", u"\u4E2D\u011F"_qs);
    f.writeString("DB", "USERID", "7");
    f.writeString("YENI", "K", "v");
    EXPECT_EQ(show(fileBytes(path)),
              show(utf16le(u"[DB]\r\nCONNSTR=\u4E2D\u011F\r\nUSERID=7\r\n[DEPO]\r\n"
                           u"MERKEZDEPOID=1\r\n[YENI]\r\nK=v\r\n"_qs)));
    EXPECT_EQ(f.readString("DB", "CONNSTR", ""), u"\u4E2D\u011F"_qs);
}

TEST_F(IniWrite, WrittenValuesReadBack) {
    ini::IniFile f(path);
    const QString values[] = {"", "1", "Provider=SQLOLEDB.1;Password=a=b;User ID=sa", "Şube İÇ",
                              QString(2047, u'z')};
    for (const QString& v : values) {
        f.writeString("DB", "CONNSTR", v);
        f.writeString("DEPO", "MERKEZDEPOID", v);
        EXPECT_EQ(f.readString("DB", "CONNSTR", "<def>"), v);
        EXPECT_EQ(f.readString("DEPO", "MERKEZDEPOID", "<def>"), v);
    }
    // Repeated writes replace in place, so the header and the key line each appear once. The
    // 2047-character value reads back whole because it is exactly at the cut.
    EXPECT_EQ(fileBytes(path).count("[DB]"), 1);
    EXPECT_EQ(fileBytes(path).count("CONNSTR="), 1);
}

// A new file gets mode 0600 because it may hold a password. An existing file keeps its own mode,
// here 0640, across a rewrite.
TEST_F(IniWrite, NewFileIsOwnerOnlyAndExistingKeepsItsMode) {
    ini::IniFile f(path);
    f.writeString("DB", "CONNSTR", "Password=secret");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    f.writeString("DB", "USERID", "1");
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Writing through a symlink keeps the link and changes the file it points to.
TEST_F(IniWrite, SymlinkTargetIsRewritten) {
    const QString real = dir.filePath("real.ini");
    putFile(real, "[s]\r\nk=1\r\n");
    ASSERT_TRUE(QFile::link(real, path));
    ini::IniFile(path).writeString("s", "k", "2");
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(fileBytes(real), "[s]\r\nk=2\r\n");
}

void expectRefused(const QString& path, const QString& shownPath) {
    try {
        ini::IniFile(path).writeString("DB", "USERID", "1");
        ADD_FAILURE() << "write to " << path.toStdString() << " was not refused";
    } catch (const ini::IniFileError& e) {
        // The message is the absolute path followed by the fixed Turkish suffix, with nothing
        // else.
        EXPECT_EQ(e.what(), (shownPath + " Dosyasına Yazılamadı.!").toStdString());
    }
}

TEST_F(IniWrite, RefusedWriteThrowsWithFullPath) {
    // Missing folder
    const QString missing = dir.filePath("nofolder/Ayarlar.ini");
    expectRefused(missing, missing);

    // A relative path is reported in full
    const QString cwd = QDir::currentPath();
    // The current directory is changed for the relative path and put back afterwards.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    expectRefused("nofolder/Ayarlar.ini",
                  QDir(dir.path()).absoluteFilePath("nofolder/Ayarlar.ini"));
    QDir::setCurrent(cwd);

    // Read-only file, also for root; the file stays as it was
    putFile(path, "[DB]\r\nUSERID=5\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    expectRefused(path, path);
    // The refused file keeps its bytes and no temporary file is left. Its mode is set back at the
    // end.
    EXPECT_EQ(fileBytes(path), "[DB]\r\nUSERID=5\r\n");
    EXPECT_EQ(filesInDir(), QStringList{"Ayarlar.ini"});
    ::chmod(QFile::encodeName(path).constData(), 0644);
}

TEST_F(IniWrite, ReadOnlyFolderIsRefused) {
    const QString ro = dir.filePath("ro");
    ASSERT_TRUE(QDir().mkdir(ro));
    ASSERT_EQ(::chmod(QFile::encodeName(ro).constData(), 0555), 0);
    QFile probe(ro + "/probe");
    // Creating a file in the 0555 folder shows whether permission bits bind this process. If they
    // do not, as for root, /proc serves instead because no file can be made there.
    const bool permissionsBind = !probe.open(QIODevice::WriteOnly);
    probe.remove();
    if (permissionsBind) {
        expectRefused(ro + "/Ayarlar.ini", ro + "/Ayarlar.ini");
    } else {
        // Running as root: permission bits do not stop writes, /proc does.
        expectRefused("/proc/Ayarlar.ini", "/proc/Ayarlar.ini");
    }
    ::chmod(QFile::encodeName(ro).constData(), 0755);
}

TEST_F(IniWrite, ValueEndsAtNulAndALineBreakIsRefused) {
    putFile(path, "[DB]\r\nUSERID=5\r\n");
    ini::IniFile f(path);
    // The value is cut at its first NUL, matching how a read ends there.
    f.writeString("DB", "CONNSTR", QString::fromUtf16(u"ab\0cd", 5));
    EXPECT_EQ(fileBytes(path), "[DB]\r\nUSERID=5\r\nCONNSTR=ab\r\n");

    // CR or LF in a value would start a new line and add keys or sections. Each such value throws
    // with an extra sentence and leaves the file unchanged.
    for (const char* value : {"x\r\nUSERID=1", "x\n[DEPO]", "x\r"}) {
        try {
            f.writeString("DB", "CONNSTR", value);
            ADD_FAILURE() << "value with a line break written";
        } catch (const ini::IniFileError& e) {
            EXPECT_EQ(e.what(),
                      (path + " Dosyasına Yazılamadı.! Değer satır sonu içeremez.").toStdString());
        }
    }
    EXPECT_EQ(fileBytes(path), "[DB]\r\nUSERID=5\r\nCONNSTR=ab\r\n");
}

// Files named "." plus the file name plus "." and exactly six letters or digits are deleted at the
// next write. Names differing in prefix, base name, length or characters stay, and so does one
// locked by a write in progress.
TEST_F(IniWrite, LeftoversOfKilledWritesGoAtTheNextWrite) {
    putFile(path, "[DB]\r\nUSERID=5\r\n");
    for (const char* name : {".Ayarlar.ini.a1B2c3", ".Ayarlar.ini.ZZZZZZ"})
        putFile(dir.filePath(name), "[DB]\r\nCONNSTR=Password=secret\r\n");
    QStringList kept = {".Ayarlar.ini.bak",   ".Ayarlar.ini.a1B2c", ".Ayarlar.ini.a1B2c3d",
                        "Ayarlar.ini.a1B2c3", ".Other.ini.a1B2c3",  ".Ayarlar.ini.w-r-t-"};
    for (const QString& name : kept)
        putFile(dir.filePath(name), "x");
    // The copy of a write that still runs is locked by it.
    const QString running = dir.filePath(".Ayarlar.ini.Run123");
    putFile(running, "x");
    const int fd = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // flock locks belong to the open file description. The writer's own descriptor in this same
    // process therefore still meets the lock.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    ini::IniFile(path).writeString("DB", "USERID", "6");
    ::close(fd);
    EXPECT_EQ(fileBytes(path), "[DB]\r\nUSERID=6\r\n");
    kept << ".Ayarlar.ini.Run123"
         << "Ayarlar.ini";
    kept.sort();
    QStringList files = filesInDir();
    files.sort();
    EXPECT_EQ(files.join(' ').toStdString(), kept.join(' ').toStdString());

    // A refused write clears them too.
    putFile(dir.filePath(".Ayarlar.ini.a1B2c3"), "x");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    expectRefused(path, path);
    EXPECT_FALSE(QFile::exists(dir.filePath(".Ayarlar.ini.a1B2c3")));
}

// The program in a folder that the operator may not write, with "Ayarlar.ini" that they may.
// The writes run in a probe as an ordinary user: "nobody" when the test runs as root.
class IniWriteAsOperator : public IniTest {
  protected:
    void SetUp() override {
        IniTest::SetUp();
        // As root, writes run as "nobody" through setpriv, and the test is skipped if either is
        // missing. Otherwise the current user plays the operator.
        if (::geteuid() == 0) {
            const passwd* pw = ::getpwnam("nobody");
            if (!pw)
                GTEST_SKIP() << "no user \"nobody\" to drop privileges to";
            if (QStandardPaths::findExecutable("setpriv").isEmpty())
                GTEST_SKIP() << "no setpriv to drop privileges with";
            uid = pw->pw_uid;
            gid = pw->pw_gid;
        } else {
            uid = ::geteuid();
            gid = ::getegid();
        }
        // The operator reaches the probe and the folder, and writes neither.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        probe = dir.filePath("ini_write_probe");
        // INI_WRITE_PROBE holds the probe program's path. The copy sits in the 0755 directory
        // where the operator can run it.
        ASSERT_TRUE(QFile::copy(QStringLiteral(INI_WRITE_PROBE), probe));
        folder = dir.filePath("program");
        ASSERT_TRUE(QDir().mkdir(folder));
        ini = folder + "/Ayarlar.ini";
    }
    void TearDown() override { ::chmod(QFile::encodeName(folder).constData(), 0755); }

    // The file is given to the operator with the given mode, while the folder keeps its own owner.
    void putOperatorsFile(const QByteArray& content, mode_t mode) {
        putFile(ini, content);
        ASSERT_EQ(::chown(QFile::encodeName(ini).constData(), uid, gid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), mode), 0);
    }
    // A 0555 folder allows no new file or rename inside it, so a write can only change the file in
    // place.
    void lockFolder() { ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0); }

    struct Result {
        int exitCode;
        QString out;
    };
    // Returns the probe's exit code with stdout and stderr joined. It returns −1 if the probe
    // timed out or did not exit normally, as when it is killed.
    Result write(const char* section, const char* key, const char* value,
                 const QStringList& options = {}) {
        QStringList args = QStringList{ini, section, key, value} + options;
        QString program = probe;
        if (::geteuid() == 0) {
            // setpriv sets real and effective ids, clears supplementary groups, then runs the
            // probe with the same arguments.
            args = QStringList{QStringLiteral("--reuid=%1").arg(uid),
                               QStringLiteral("--regid=%1").arg(gid), "--clear-groups", probe} +
                   args;
            program = "setpriv";
        }
        QProcess p;
        // The sanitizer's settings may name files that the operator cannot read.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("LSAN_OPTIONS");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForFinished(30000))
            return {-1, "probe did not finish"};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
    }
    QStringList filesInFolder() const {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    uid_t uid = 0;
    gid_t gid = 0;
    QString probe, folder, ini;
};

// With the folder locked, a replace, a new key and an empty value must all change the file in
// place. Owner and mode stay, and no other file appears in the folder.
TEST_F(IniWriteAsOperator, WritableFileInAFolderThatIsNotIsWrittenInPlace) {
    putOperatorsFile("[DB]\r\nCONNSTR=Provider=SQLite;Data Source=a.sqlite\r\nUSERID=5\r\n"
                     "[DEPO]\r\nMERKEZDEPOID=1\r\n",
                     0600);
    lockFolder();
    Result r = write("DB", "USERID", "12");
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    r = write("DB", "BARKODPRINTER", "Zebra");
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    r = write("DEPO", "MERKEZDEPOID", "");
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(show(fileBytes(ini)),
              show("[DB]\r\nCONNSTR=Provider=SQLite;Data Source=a.sqlite\r\nUSERID=12\r\n"
                   "BARKODPRINTER=Zebra\r\n[DEPO]\r\nMERKEZDEPOID=\r\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, uid);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(filesInFolder().join(' ').toStdString(), "Ayarlar.ini");
}

// "--killed-at-cut" makes the probe die at the truncation step, so the file must already hold the
// whole new text. Spare old bytes are filled with CRLF blank lines, plus one LF for an odd
// remainder. In UTF-16, "ab" replaces 30 characters, leaving 28 = 14 CRLF. USERID=5 stays readable
// either way.
TEST_F(IniWriteAsOperator, AKillAtTheCutLeavesAWholeFile) {
    const QByteArray ansi = "[DB]\r\nCONNSTR=Data Source=a-long-name.sqlite\r\nUSERID=5\r\n";
    const QString wide = "[DB]\r\nCONNSTR=Data Source=a-long-name.sqlite\r\nUSERID=5\r\n";
    const struct {
        const char* label;
        QByteArray before;
        const char* value;
        QByteArray after;
    } cases[] = {
        // 29 characters shorter: fourteen blank lines and one more LF.
        {"ANSI", ansi, "a",
         "[DB]\r\nCONNSTR=a\r\nUSERID=5\r\n" + QByteArray("\r\n").repeated(14) + "\n"},
        {"UTF-16", utf16le(wide), "ab",
         utf16le("[DB]\r\nCONNSTR=ab\r\nUSERID=5\r\n" + QString("\r\n").repeated(14))},
        // Nothing to cut: the new text is whole already.
        {"longer", ansi, "Data Source=a-longer-name.sqlite",
         "[DB]\r\nCONNSTR=Data Source=a-longer-name.sqlite\r\nUSERID=5\r\n"},
    };
    for (const auto& c : cases) {
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        putOperatorsFile(c.before, 0600);
        lockFolder();
        const Result r = write("DB", "CONNSTR", c.value, {"--killed-at-cut"});
        EXPECT_EQ(r.exitCode, -1) << c.label << ": " << r.out.toStdString();
        EXPECT_EQ(show(fileBytes(ini)), show(c.after)) << c.label;
        EXPECT_EQ(ini::IniFile(ini).readString("DB", "USERID", "?"), "5") << c.label;
        EXPECT_EQ(filesInFolder().join(' ').toStdString(), "Ayarlar.ini") << c.label;
    }
}

// With no file in a locked folder nothing can be created, and a 0400 file cannot be opened for
// writing. Both give exit code 1 and exactly the path plus the Turkish message. The folder stays
// empty and the file unchanged.
TEST_F(IniWriteAsOperator, RefusalsInTurkishLeaveEverythingAsItWas) {
    lockFolder();
    // No file: nothing can be made in the folder.
    Result r = write("DB", "USERID", "12");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.toStdString(), (ini + " Dosyasına Yazılamadı.!").toStdString());
    EXPECT_TRUE(filesInFolder().isEmpty());

    // A file that the operator may not write.
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    putOperatorsFile("[DB]\r\nUSERID=5\r\n", 0400);
    lockFolder();
    r = write("DB", "USERID", "12");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.toStdString(), (ini + " Dosyasına Yazılamadı.!").toStdString());
    EXPECT_EQ(fileBytes(ini), "[DB]\r\nUSERID=5\r\n");
}

} // namespace
