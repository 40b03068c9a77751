/*
 * Tests command-language label printing. ReadTemplateLines turns a template file into lines after
 * detecting its encoding. PlaceholderValue gives the text for one bracketed name, using the
 * article row, the promotion row, the quantity and the prices passed in. FillTemplateLines
 * replaces the placeholders and shapes them by their {..} specs. PrintCommandLabel runs these
 * steps, writes Barkod.Txt in the program folder, and sends it to the port set in the settings
 * file, either by copying or by running lp. Every fixture builds its rows from literal SELECTs
 * through openSelect, and the recording launcher captures lp runs instead of starting them.
 */
#include "platform/db/stored_proc.h"
#include "printing/print_error.h"
#include "printing/untCommandPrint.h"
#include "tests/printing/printing_fixture.h"
#include "tests/support/fifo_reader.h"

#include "platform/os/ansi_codec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sys/stat.h>

namespace {

// ---- reading the template ----

class TemplateFile : public PrintingTest {};

TEST_F(TemplateFile, EncodingsAndLineBreaksTable) {
    // Each case pairs raw template bytes with the lines expected. The cases cover a UTF-8 mark,
    // UTF-16 marks in both byte orders, and unmarked text read as Windows-1254; CR, LF and CR LF
    // each end a line, a final break adds no line, and NUL ends the text.
    const struct {
        const char* label;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"empty", "", {}},
        {"CR LF", "a\r\nb", {"a", "b"}},
        {"final break adds no line", "a\r\n", {"a"}},
        {"break only", "\r\n", {""}},
        {"LF and empty line", "a\n\nb", {"a", "", "b"}},
        {"CR, CR LF, CR", "a\rb\r\n\rc", {"a", "b", "", "c"}},
        {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
        {"NUL ends the text", QByteArray("a\nb\0c\nd", 7), {"a", "b"}},
        {"Windows-1254",
         "\xDE"
         "eker \xFD\x80\n\xD0",
         {u"Şeker ı€"_qs, u"Ğ"_qs}},
        {"UTF-8 without mark is read as Windows-1254", "\xC5\x9E", {u"Å\u009E"_qs}},
        {"UTF-8 mark",
         "\xEF\xBB\xBF\xC5\x9E"
         "eker\r\n[X]",
         {u"Şeker"_qs, "[X]"}},
        {"UTF-8 mark only", "\xEF\xBB\xBF", {}},
        {"UTF-16 LE mark",
         QByteArray("\xFF\xFE\x5E\x01\x0D\x00\x0A\x00\x31\x01", 10),
         {u"Ş"_qs, u"ı"_qs}},
        {"UTF-16 BE mark", QByteArray("\xFE\xFF\x01\x5E\x00\x0A\x01\x31", 8), {u"Ş"_qs, u"ı"_qs}},
        {"UTF-16 NUL",
         QByteArray("\xFF\xFE"
                    "a\0\0\0b\0",
                    8),
         {"a"}},
    };
    for (const auto& c : cases) {
        // The same file is overwritten for every case, so each read sees only that case's bytes.
        writeFile("t.prn", c.bytes);
        EXPECT_EQ(ReadTemplateLines(path("t.prn")), c.lines) << c.label;
    }
}

TEST_F(TemplateFile, UnreadableFileThrows) {
    // A file that cannot be opened is reported as PrintError rather than read as no lines.
    EXPECT_THROW(ReadTemplateLines(path("missing.prn")), PrintError);
}

// What the reading refuses, at once and in Turkish.
std::string refusal(const QString& file) {
    // Returns the message of the PrintError the reading throws, or "read" if the file was read, so
    // a test can compare the exact refusal text.
    try {
        ReadTemplateLines(file);
    } catch (const PrintError& e) {
        return e.what();
    }
    return "read";
}

TEST_F(TemplateFile, OnlyRegularFilesUpToTheBoundAreRead) {
    const QString fifo = path("label.fifo"); // no writer: opening it must not wait
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir(folder.path()).mkdir("folder");
    // A device, a FIFO and a folder all get the same "not a file" message naming the path.
    for (const QString& file : {QStringLiteral("/dev/zero"), fifo, path("folder")})
        EXPECT_EQ(refusal(file), ("Barkod dosyası bir dosya değil: " + file).toStdString());

    QByteArray line = "^FD[STOKADI]^FS\r\n";
    // The line is 17 characters, so big is whole copies of it padded with 'x' to exactly
    // kMaxLabelFileSize bytes; that file sits on the bound and is read, and the padding forms one
    // more line, hence the count plus one.
    QByteArray big = line.repeated(kMaxLabelFileSize / line.size());
    big += QByteArray(kMaxLabelFileSize - big.size(), 'x');
    writeFile("big.prn", big);
    EXPECT_EQ(ReadTemplateLines(path("big.prn")).size(), kMaxLabelFileSize / line.size() + 1);
    // One byte more goes over the bound and is refused with the size message.
    writeFile("big.prn", big + 'x');
    EXPECT_EQ(refusal(path("big.prn")),
              ("Barkod dosyası çok büyük (en çok 1024 kB): " + path("big.prn")).toStdString());
}

// ---- the value of a placeholder ----

const char* const kArticle =
    "SELECT 'Şekerli Çay Bardağı' AS STOKADI, 7 AS ID, 250.0 AS GRAMAJ, 99.0 AS FIYAT, "
    "2.5 AS ORAN, NULL AS MENSEI, 4.5 AS KDVIFYT, '3,25' AS TEXTIFYT, '8690000000012' AS BARKOD";
// The promotion row, read by the INDIRIMLIFIYAT and INDIRIMTUTARI placeholders.
const char* const kPromo = "SELECT 8.75 AS INDIRIMLIFIYAT, 3.75 AS INDIRIMTUTARI";

// Quantity, price and previous price passed to every call; with Turkish separators, kFiyat prints
// as 12,50 and kOnceki as 1.234,50.
constexpr double kMiktar = 2.5, kFiyat = 12.5, kOnceki = 1234.5;

class Placeholder : public PrintingTest {
  protected:
    // Each call stores both SELECTs as new procedures and opens them, so every case gets fresh
    // rows.
    QString value(const char* article, const char* promo, const QString& name) {
        auto row = openSelect(QString::fromUtf8(article));
        auto pr = openSelect(QString::fromUtf8(promo));
        return PlaceholderValue(name, *row, *pr, kMiktar, kFiyat, kOnceki);
    }
};

TEST_F(Placeholder, ValueTable) {
    // Columns whose names contain FIYAT, to show that those names give the passed price and not
    // the column's value.
    const char* const kPriceColumns =
        "SELECT 1 AS ID, 0 AS GRAMAJ, 5.0 AS BIRIMFIYAT, 6.0 AS ONCEKIFIYAT, "
        "7.0 AS INDIRIMLIFIYAT";
    // Price per kilogram is kFiyat * 1000 / GRAMAJ: with GRAMAJ 250 that is 12.5 * 1000 / 250 =
    // 50, giving "50,00"; with the text '400' it is 31,25. Lower-case "fiyat" misses the FIYAT
    // rule but still finds the column, which holds 99.
    const struct {
        const char* article;
        const char* promo;
        const char16_t* name;
        const char16_t* value;
    } cases[] = {
        // 1: a column containing FIYAT prints the price, not the column
        {kArticle, kPromo, u"FIYAT", u"12,50"},
        {kPriceColumns, kPromo, u"BIRIMFIYAT", u"12,50"},
        {kPriceColumns, kPromo, u"ONCEKIFIYAT", u"12,50"},
        {kPriceColumns, kPromo, u"INDIRIMLIFIYAT", u"12,50"},
        // 2: a column containing IFYT as an amount
        {kArticle, kPromo, u"KDVIFYT", u"4,50"},
        {kArticle, kPromo, u"TEXTIFYT", u"3,25"},
        // 3: any other column as text; the column found in any letter case
        {kArticle, kPromo, u"fiyat", u"99"},
        {kArticle, kPromo, u"STOKADI", u"Şekerli Çay Bardağı"},
        {kArticle, kPromo, u"stokadi", u"Şekerli Çay Bardağı"},
        {kArticle, kPromo, u"ID", u"7"},
        {kArticle, kPromo, u"ORAN", u"2,5"},
        {kArticle, kPromo, u"MENSEI", u""},
        // 4: price per kilogram from GRAMAJ
        {kArticle, kPromo, u"BIRIMFIYAT", u"50,00"},
        {kArticle, kPromo, u"KGBIRIMFIYATI", u"50,00"},
        {"SELECT 0.0 AS GRAMAJ", kPromo, u"BIRIMFIYAT", u""},
        {"SELECT -5 AS GRAMAJ", kPromo, u"BIRIMFIYAT", u""},
        {"SELECT NULL AS GRAMAJ", kPromo, u"BIRIMFIYAT", u""},
        {"SELECT 'abc' AS GRAMAJ", kPromo, u"BIRIMFIYAT", u""},
        {"SELECT '400' AS GRAMAJ", kPromo, u"BIRIMFIYAT", u"31,25"},
        // 5-7: promotion and previous price; no promotion row or null reads 0
        {kArticle, kPromo, u"INDIRIMLIFIYAT", u"8,75"},
        {kArticle, kPromo, u"INDIRIMTUTARI", u"3,75"},
        {kArticle, "SELECT 1.0 AS INDIRIMLIFIYAT, 1.0 AS INDIRIMTUTARI WHERE 0", u"INDIRIMLIFIYAT",
         u"0,00"},
        {kArticle, "SELECT NULL AS INDIRIMLIFIYAT, NULL AS INDIRIMTUTARI", u"INDIRIMTUTARI",
         u"0,00"},
        {kArticle, kPromo, u"ONCEKIFIYAT", u"1.234,50"},
        // 8: quantity in the general format
        {kArticle, kPromo, u"ARGOXMIKTAR", u"2,5"},
        {kArticle, kPromo, u"ARGOXMIKTAR_2", u"2,5"},
        // 9, 10: whole name only; the time is written at midnight too
        {kArticle, kPromo, u"DATE", u"05.03.2024"},
        {kArticle, kPromo, u"DATETIME", u"05.03.2024 00:00:00"},
        // 11: no rule gives the empty text
        {kArticle, kPromo, u"DATEX", u""},
        {kArticle, kPromo, u"date", u""},
        {kArticle, kPromo, u"Datetime", u""},
        {kArticle, kPromo, u"NOSUCH", u""},
    };
    // The failure message shows the name and both SELECTs, because each case builds its own rows.
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(value(c.article, c.promo, name), QString::fromUtf16(c.value))
            << name.toStdString() << " from " << c.article << " / " << c.promo;
    }
}

TEST_F(Placeholder, ErrorsTable) {
    // Cases where PlaceholderValue throws DbError: an IFYT column that is null or not a number in
    // the regional format, BIRIMFIYAT with no GRAMAJ column, and a promotion row that lacks either
    // of its two columns, which fails for both names.
    const struct {
        const char* article;
        const char* promo;
        const char* name;
    } cases[] = {
        {"SELECT NULL AS KDVIFYT", kPromo, "KDVIFYT"},
        {"SELECT 'abc' AS KDVIFYT", kPromo, "KDVIFYT"},
        {"SELECT '1.5' AS KDVIFYT", kPromo, "KDVIFYT"}, // not the regional separator
        {"SELECT 1 AS ID", kPromo, "BIRIMFIYAT"},       // no GRAMAJ column
        {kArticle, "SELECT 1.0 AS INDIRIMTUTARI", "INDIRIMLIFIYAT"},
        {kArticle, "SELECT 1.0 AS INDIRIMLIFIYAT", "INDIRIMTUTARI"},
    };
    for (const auto& c : cases)
        EXPECT_THROW(value(c.article, c.promo, QString::fromUtf8(c.name)), db::DbError)
            << c.name << " from " << c.article;
}

// ---- filling the lines ----

class Fill : public PrintingTest {
  protected:
    // lines is taken by value and filled in place, so the caller's list is untouched and the
    // filled copy is returned.
    QStringList fill(QStringList lines, const char* article = kArticle) {
        auto row = openSelect(QString::fromUtf8(article));
        auto pr = openSelect(QString::fromUtf8(kPromo));
        FillTemplateLines(lines, *row, *pr, kMiktar, kFiyat, kOnceki);
        return lines;
    }
};

TEST_F(Fill, LineTable) {
    // "[STOKADI]" is 9 characters long, so the default width cuts the folded name to "Sekerli C".
    // {SR,1,12} takes 12 characters, "Sekerli Cay ". {sr,3,4} on 8690000000012 starts at the third
    // character and gives "9000". {ZL,1,4} on an empty value gives "0000".
    const struct {
        const char* label;
        const char16_t* line;
        const char16_t* result;
    } cases[] = {
        {"default width is the line's length", u"[STOKADI]", u"Sekerli C"},
        {"spec cuts and fills", u"^FD{SR,1,12}[STOKADI]^FS", u"^FDSekerli Cay ^FS"},
        {"spec removed before the placeholder is found", u"[STO{SR,1,3}KADI]", u"Sek"},
        {"template text folded too", u"Çay [ID]", u"Cay 7"},
        {"second placeholder kept", u"[ID] [BARKOD]", u"7 [BARKOD]"},
        {"same placeholder twice", u"[ID]-[ID]", u"7-7"},
        {"] before [", u"]x[ID]", u"]x[ID]"},
        {"spec without placeholder kept, not folded", u"{SR,1,5}Çay", u"{SR,1,5}Çay"},
        {"empty name", u"{SR,1,5}[]Çay", u"{SR,1,5}[]Çay"},
        {"only [", u"[ID", u"[ID"},
        {"no rule: empty, still shaped", u"<{ZL,1,4}[NOSUCH]>", u"<0000>"},
        {"kind without fill", u"{sr,3,4}[BARKOD]", u"9000"},
        {"empty price per kg zero-filled", u"{ZL,1,6}[BIRIMFIYAT]", u"000000"},
    };
    // All cases are filled in one call and compared by position.
    QStringList in;
    for (const auto& c : cases)
        in << QString::fromUtf16(c.line);
    // GRAMAJ 0 for the price per kilogram row.
    const QStringList out =
        fill(in, "SELECT 'Şekerli Çay Bardağı' AS STOKADI, 7 AS ID, 0 AS GRAMAJ, "
                 "'8690000000012' AS BARKOD");
    ASSERT_EQ(out.size(), in.size());
    for (qsizetype i = 0; i < in.size(); ++i)
        EXPECT_EQ(out[i], QString::fromUtf16(cases[i].result)) << cases[i].label;
}

// A name with no rule must give empty text, not the value of the line before, and a spec still
// pads it, here to three spaces.
TEST_F(Fill, UnknownNameDoesNotTakeThePreviousValue) {
    EXPECT_EQ(fill({"[STOKADI]", "<[NOSUCH]>", "[ID]", "{SR,1,3}[OTHER]|"}),
              QStringList({"Sekerli C", "<>", "7", "   |"}));
}

// ---- the output file and the sending ----

class CommandLabel : public PrintingTest {
  protected:
    // Runs the path on the template; the rows must be closed afterwards.
    QString print(const QByteArray& templ, const char* article = kArticle) {
        // Writes the template as label.prn, then runs the whole print on fresh rows.
        writeFile("label.prn", templ);
        auto row = openSelect(QString::fromUtf8(article));
        auto pr = openSelect(QString::fromUtf8(kPromo));
        // msg starts non-empty, so a successful print shows as the function setting it to empty.
        QString msg = QStringLiteral("old text");
        PrintCommandLabel(path("label.prn"), *row, *pr, kMiktar, kFiyat, kOnceki, msg);
        // Both rows are closed once the print returns, whether or not the sending failed.
        EXPECT_FALSE(row->isActive());
        EXPECT_FALSE(pr->isActive());
        return msg;
    }
    // The text put in msg when the copy or lp fails; an lp failure adds its reason after a space.
    const QString sendFailed = QStringLiteral("Barkod Dosyası Barkod Portuna Gönderilemedi.!");
};

// The UTF-8 mark is dropped and every line, the last included, ends with CR LF. Placeholders are
// filled and folded, while a line with no placeholder keeps its Ç, written as a Windows-1254 byte.
// {SR,1,20} pads the 19-character name with one space.
TEST_F(CommandLabel, WritesWindows1254WithCrLfAndCopiesToThePort) {
    setIni("BARKODPORT", "PORT.OUT");
    const QByteArray templ = "\xEF\xBB\xBF^XA\n^FD{SR,1,20}[STOKADI]^FS\r\n"
                             "^FD[FIYAT] TL ^FS\r^FDÇay^FS\n\n^XZ";
    EXPECT_EQ(print(templ), "");
    const QByteArray expected = "^XA\r\n^FDSekerli Cay Bardagi ^FS\r\n^FD12,50 TL ^FS\r\n"
                                "^FD\xC7"
                                "ay^FS\r\n\r\n^XZ\r\n";
    EXPECT_EQ(readFile("Barkod.Txt"), expected);
    EXPECT_EQ(readFile("PORT.OUT"), expected);
    // A plain copy to the port runs no program.
    EXPECT_TRUE(launcher.calls.empty());
}

TEST_F(CommandLabel, CharactersOutsideWindows1254BecomeQuestionMarks) {
    setIni("BARKODPORT", "PORT.OUT");
    // A character Windows-1254 cannot hold is written as '?', while one it holds is written as its
    // byte.
    EXPECT_EQ(print("\xEF\xBB\xBF\xD0\x96 \xE2\x82\xAC\n"), "");
    EXPECT_EQ(readFile("Barkod.Txt"), "? \x80\r\n");
}

TEST_F(CommandLabel, EmptyTemplateGivesAnEmptyFileThatIsStillSent) {
    setIni("BARKODPORT", "PORT.OUT");
    // The port file is pre-filled, so the test shows that the empty output replaces it.
    writeFile("PORT.OUT", "previous");
    EXPECT_EQ(print(""), "");
    EXPECT_EQ(readFile("Barkod.Txt"), "");
    EXPECT_EQ(readFile("PORT.OUT"), "");
}

TEST_F(CommandLabel, CopyFailuresTable) {
    // Settings persist from case to case, so the first case has no port and no send type at all.
    // An empty send type and "01" both copy rather than run lp. Every failure still leaves
    // Barkod.Txt written.
    const struct {
        const char* sendType;
        const char* port;
    } cases[] = {{nullptr, nullptr}, {nullptr, "LPT9"}, {"", "missing/x"}, {"01", "USB999"}};
    for (const auto& c : cases) {
        if (c.sendType)
            setIni("PORTSENDTYPE", c.sendType);
        if (c.port)
            setIni("BARKODPORT", c.port);
        EXPECT_EQ(print("[ID]"), sendFailed) << (c.port ? c.port : "no port");
        EXPECT_EQ(readFile("Barkod.Txt"), "7\r\n");
    }
    EXPECT_TRUE(launcher.calls.empty());
}

TEST_F(CommandLabel, SendTypeZeroOneCopies) {
    setIni("PORTSENDTYPE", "01");
    setIni("BARKODPORT", "PORT.OUT");
    EXPECT_EQ(print("[ID]"), "");
    EXPECT_EQ(readFile("PORT.OUT"), "7\r\n");
    EXPECT_TRUE(launcher.calls.empty());
}

TEST_F(CommandLabel, APortThatStopsTakingDataIsGivenUpAfterFiveSeconds) {
    // The reader takes one byte and then stops reading, and the label is larger than a pipe holds,
    // so the write blocks until the send gives up.
    FifoReader reader(path("port.fifo"), FifoReader::Kind::StopsAfterOneByte);
    ASSERT_TRUE(reader.ready());
    setIni("BARKODPORT", path("port.fifo"));
    const QByteArray label = labelLargerThanAPipe();
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(print(label), sendFailed);
    // The elapsed time shows that the send waited about five seconds, with room for slow machines.
    EXPECT_GE(t.elapsed(), 4500);
    EXPECT_LT(t.elapsed(), 15000);
    EXPECT_TRUE(readFile("Barkod.Txt") == label); // kept in the program folder
    EXPECT_EQ(reader.taken(), "^");
}

TEST_F(CommandLabel, SendTypeOneRunsLp) {
    setIni("PORTSENDTYPE", "1");
    setIni("BARKODPORT", "LPT9"); // a queue name for lp; never opened as a device
    EXPECT_EQ(print("[ID]"), "");
    // With an empty port, lp is run without -d, so it uses its default destination.
    setIni("BARKODPORT", "");
    EXPECT_EQ(print("[ID]"), "");
    const QString out = path("Barkod.Txt");
    // Each print runs lp once, with -o raw and the full path of Barkod.Txt.
    ASSERT_EQ(launcher.calls.size(), 2u);
    EXPECT_EQ(launcher.calls[0].program, "lp");
    EXPECT_EQ(launcher.calls[0].args, QStringList({"-d", "LPT9", "-o", "raw", out}));
    EXPECT_EQ(launcher.calls[1].args, QStringList({"-o", "raw", out}));
    EXPECT_EQ(readFile("Barkod.Txt"), "7\r\n");
}

TEST_F(CommandLabel, LpThatFailsIsASendingFailureWithItsReasonTable) {
    using End = os::ProcessRun::End;
    // The reason after sendFailed comes from how the lp run ended. Known lp messages become
    // Turkish text naming the printer; for other output, the line beginning with "lp:" is quoted,
    // and with no output the exit code is given.
    const struct {
        End end;
        int exitCode;
        const char* said;
        const char* reason;
    } cases[] = {
        {End::NotStarted, 0, "", "Yazdırma komutu (lp) başlatılamadı."},
        {End::TimedOut, 0, "", "Yazdırma komutu (lp) 10 saniyede bitmedi."},
        {End::Crashed, 0, "", "Yazdırma komutu (lp) yarıda kesildi."},
        {End::Exited, 1, "lp: Destination \"Etiket\" is not accepting jobs.\n",
         "\"Etiket\" yazıcısı iş kabul etmiyor."},
        {End::Exited, 1, "lp: Too many active jobs.\n", "\"Etiket\" yazıcısının kuyruğu dolu."},
        {End::Exited, 1, "lp: Quota limit reached.\n", "\"Etiket\" yazıcısının kuyruğu dolu."},
        {End::Exited, 1, "warning\nlp: Error - unable to access \"x\" - Permission denied\n",
         "Yazdırma komutu (lp) hata verdi: lp: Error - unable to access \"x\" - Permission "
         "denied"},
        {End::Exited, 2, "", "Yazdırma komutu (lp) hata verdi (çıkış kodu 2)."},
    };
    setIni("PORTSENDTYPE", "1");
    setIni("BARKODPORT", "Etiket");
    for (const auto& c : cases) {
        // launcher.result is the outcome the recording launcher reports for the next lp run.
        launcher.result = {c.end, c.exitCode, c.said};
        EXPECT_EQ(print("[ID]"), sendFailed + " " + QString::fromUtf8(c.reason)) << c.reason;
        EXPECT_EQ(readFile("Barkod.Txt"), "7\r\n");
    }
    // lp was run once per case, failures included.
    EXPECT_EQ(launcher.calls.size(), std::size(cases));
}

TEST_F(CommandLabel, ValueErrorEndsTheLabelBeforeWriting) {
    setIni("BARKODPORT", "PORT.OUT");
    writeFile("label.prn", "[KDVIFYT]");
    auto row = openSelect("SELECT NULL AS KDVIFYT");
    auto pr = openSelect(QString::fromUtf8(kPromo));
    QString msg;
    // The value error throws before Barkod.Txt or the port is written, and msg stays empty.
    EXPECT_THROW(PrintCommandLabel(path("label.prn"), *row, *pr, 1, 1, 0, msg), db::DbError);
    EXPECT_EQ(msg, "");
    EXPECT_EQ(readFile("Barkod.Txt"), "<missing>");
    EXPECT_EQ(readFile("PORT.OUT"), "<missing>");
}

TEST_F(CommandLabel, OversizedTemplateSendsNothing) {
    setIni("BARKODPORT", "PORT.OUT");
    // An oversized template throws while it is read, so no output file is made.
    EXPECT_THROW(print(QByteArray(kMaxLabelFileSize + 1, 'x')), PrintError);
    EXPECT_EQ(readFile("Barkod.Txt"), "<missing>");
    EXPECT_EQ(readFile("PORT.OUT"), "<missing>");
}

TEST_F(CommandLabel, UnwritableOutputThrowsAndSendsNothing) {
    setIni("BARKODPORT", "PORT.OUT");
    // With a folder named Barkod.Txt, the output file cannot be opened, and the error stops the
    // copy to the port.
    QDir(folder.path()).mkdir("Barkod.Txt"); // a folder in the way
    EXPECT_THROW(print("[ID]"), PrintError);
    EXPECT_EQ(readFile("PORT.OUT"), "<missing>");
}

} // namespace

namespace {

// The demo templates fill every line they mean to fill, with one placeholder a line.
TEST_F(Fill, DemoTemplatesTable) {
    // The article row holds the columns the demo templates use; the printed prices come from
    // kFiyat (12,50) and the promotion row (8,75), not from this FIYAT.
    const char* const article =
        "SELECT 1 AS ID, 'Ülker Çikolatalı Gofret 36 g Şölen' AS STOKADI, 36.0 AS GRAMAJ, "
        "'ULK-001' AS STOKKODU, '8690000000012' AS BARKOD, 24.9 AS FIYAT, 'Adet' AS BIRIM";
    const QString src = QStringLiteral(PILVONEX_SOURCE_DIR "/demo/");
    for (const char* name : {"zpl_50x30.prn", "tspl_50x30.prn", "epl_50x30.prn"}) {
        const QStringList lines = fill(ReadTemplateLines(src + name), article);
        const QString text = lines.join('\n');
        // No bracket or brace left means every placeholder and spec in the template was found and
        // removed.
        EXPECT_FALSE(text.contains('[') || text.contains('{') || text.contains('}')) << name;
        EXPECT_TRUE(text.contains("Ulker Cikolatali Gofret")) << name;
        EXPECT_TRUE(text.contains(" 12,50")) << name;
        EXPECT_TRUE(text.contains(" 8,75 TL")) << name;
        // The barcode shows as its first twelve digits, either quoted or between ^FD and ^FS
        // depending on the template.
        EXPECT_TRUE(text.contains("\"869000000001\"") || text.contains("^FD869000000001^FS"))
            << name;
        EXPECT_TRUE(os::encodeAnsi(text) == text.toLatin1()) << name; // ASCII only
    }
}

} // namespace
