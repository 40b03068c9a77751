/*
 * Exercises the .fr3 template reader. readTemplate parses bytes under a given file name, which
 * heads every error message and is where a ParentReport is looked for; readTemplateFile reads the
 * file from disk first. The helpers wrap test objects in labelTemplate and pull out the single
 * view a fixture should yield. The tests cover attribute and colour parsing, font inheritance,
 * declared and guessed text encodings, Turkish error messages with line and column, limits on
 * sizes and element counts, ParentReport chains and their loops, and reuse of a template whose
 * bytes are unchanged.
 */
#include "platform/report/fr3_reader.h"
#include "platform/report/report.h"
#include "report_test_support.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace report;
using testsupport::corpusDir;
using testsupport::demoPath;
using testsupport::labelTemplate;

namespace {

// Expects exactly one page holding one band holding one view, and returns that view for the row
// checks.
const View& onlyView(const Template& t) {
    EXPECT_EQ(t.pages.size(), 1u);
    EXPECT_EQ(t.pages[0].bands.size(), 1u);
    EXPECT_EQ(t.pages[0].bands[0].views.size(), 1u);
    return *t.pages[0].bands[0].views[0];
}

// Lets a test write only the objects under test; labelTemplate supplies the report, page and band
// around them. fixture.fr3 is the name any error would carry.
std::shared_ptr<const Template> readObjects(const QString& objects) {
    return readTemplate(labelTemplate(objects), QStringLiteral("fixture.fr3"));
}

QString corpusFile(const QString& name) {
    return QDir(corpusDir()).filePath(name);
}

// corpusDir() is empty when the corpus is absent, so the test is skipped rather than failed.
#define REQUIRE_CORPUS()                                                                           \
    if (corpusDir().isEmpty()) {                                                                   \
        GTEST_SKIP() << "the .fr3 corpus (../shared/fr3-corpus beside the source tree) is absent"; \
    }

} // namespace

TEST(Fr3Reader, ShelfLabelDemo) {
    const auto t = readTemplateFile(demoPath("raf_etiketi.fr3"));
    ASSERT_EQ(t->pages.size(), 1u);
    const Page& p = t->pages[0];
    EXPECT_DOUBLE_EQ(p.paperWidth, 50);
    EXPECT_DOUBLE_EQ(p.paperHeight, 30);
    EXPECT_DOUBLE_EQ(p.leftMargin, 0);
    EXPECT_DOUBLE_EQ(p.topMargin, 0);
    ASSERT_EQ(p.bands.size(), 1u);
    const Band& band = p.bands[0];
    EXPECT_EQ(band.type, BandType::MasterData);
    EXPECT_EQ(band.dataSetName, "dsBarkod");
    // Paper sizes stay in millimetres, while band and view rectangles are in pixels, so the band's
    // 30 mm is compared after scaling by kPxPerMm.
    EXPECT_NEAR(band.rect.height(), 30 * kPxPerMm, 0.01);
    ASSERT_EQ(band.views.size(), 4u);

    // The casts rely on the demo's view order: a memo first and the barcode fourth.
    const auto& name = static_cast<const MemoView&>(*band.views[0]);
    EXPECT_EQ(name.type, ViewType::Memo);
    EXPECT_EQ(name.text, "[dsBarkod.\"STOKADI\"]");
    EXPECT_EQ(name.dataField, "STOKADI");
    EXPECT_EQ(name.font.name, "Arial");
    // Font.Height keeps the negative value as written; points() derives the size from it.
    EXPECT_EQ(name.font.height, -13);
    EXPECT_TRUE(name.font.bold);
    EXPECT_EQ(name.hAlign, HAlign::Center);
    EXPECT_EQ(name.vAlign, VAlign::Center);

    const auto& price = static_cast<const MemoView&>(*band.views[2]);
    ASSERT_EQ(price.formats.size(), 1u);
    EXPECT_EQ(price.formats[0].kind, DisplayFormat::Kind::Numeric);
    EXPECT_EQ(price.formats[0].formatStr, "%2.2n");
    EXPECT_NEAR(price.font.points(), 16.5, 1e-9);

    const auto& code = static_cast<const BarcodeView&>(*band.views[3]);
    EXPECT_EQ(code.type, ViewType::Barcode);
    EXPECT_EQ(code.symbology, Symbology::Ean13);
    EXPECT_DOUBLE_EQ(code.zoom, 1.5);
    EXPECT_TRUE(code.showText);
    EXPECT_FALSE(code.calcCheckSum);
    EXPECT_EQ(t->printerName, "Default");
    EXPECT_EQ(t->dataSetNames, QStringList{"dsBarkod"});
}

// Each row puts its attributes on one TfrxMemoView and checks what the reader made of them. The
// first two rows show that numbers may use a comma or a point, that spaces inside them are dropped
// (" 1 0 " reads as 10), and that an unreadable value falls back to the default, 0.
TEST(Fr3Reader, AttributeValues) {
    const struct {
        const char* attrs;
        std::function<void(const MemoView&)> check;
    } rows[] = {
        {R"(Left="18,89765" Top="5.5" Width=" 1 0 " Height="-2,8421709430404E-14")",
         [](const MemoView& m) {
             EXPECT_NEAR(m.rect.left(), 18.89765, 1e-9);
             EXPECT_DOUBLE_EQ(m.rect.top(), 5.5);
             EXPECT_DOUBLE_EQ(m.rect.width(), 10);
             EXPECT_NEAR(m.rect.height(), 0, 1e-12);
         }},
        {R"(Left="abc" Width="18897")",
         [](const MemoView& m) {
             EXPECT_DOUBLE_EQ(m.rect.left(), 0);      // unreadable: the default
             EXPECT_DOUBLE_EQ(m.rect.width(), 18897); // just under 5 m
         }},
        {R"(Font.Color="255" Fill.BackColor="16777215" Frame.Color="536870911" Frame.Typ="9")",
         [](const MemoView& m) {
             // Colours are stored as integers with red in the low byte, so 255 is pure red and
             // 16777215 is white. Frame.Typ is a set of side flags, and 9 yields Left and Bottom.
             EXPECT_EQ(m.font.color, QColor(255, 0, 0));
             EXPECT_EQ(m.fill.color, QColor(Qt::white));
             EXPECT_FALSE(m.frame.color.isValid()); // clNone
             EXPECT_EQ(m.frame.sides, Frame::Left | Frame::Bottom);
         }},
        {R"(Font.Color="-16777208" Color="-16777201")",
         [](const MemoView& m) {
             EXPECT_EQ(m.font.color, QColor(Qt::black));        // clWindowText
             EXPECT_EQ(m.fill.color, QColor(0xF0, 0xF0, 0xF0)); // clBtnFace
         }},
        {R"(Font.Color="-2147483640" Color="65280")",
         [](const MemoView& m) {
             EXPECT_EQ(m.font.color, QColor(Qt::black)); // old system colour form
             EXPECT_EQ(m.fill.color, QColor(0, 255, 0));
         }},
        {R"(ParentFont="False" Font.Name="Courier New" Font.Height="-11" Font.Style="14")",
         [](const MemoView& m) {
             EXPECT_EQ(m.font.name, "Courier New");
             EXPECT_NEAR(m.font.points(), 8.25, 1e-9);
             EXPECT_FALSE(m.font.bold);
             EXPECT_TRUE(m.font.italic);
             EXPECT_TRUE(m.font.underline);
             EXPECT_TRUE(m.font.strikeOut);
         }},
        {R"(Frame.Typ="15" Frame.Width="0,5" Frame.Style="fsDash" BrushStyle="bsCross")",
         [](const MemoView& m) {
             EXPECT_EQ(m.frame.sides, 15);
             EXPECT_DOUBLE_EQ(m.frame.width, 0.5);
             EXPECT_EQ(m.frame.style, LineStyle::Dash);
             EXPECT_EQ(m.fill.pattern, Qt::CrossPattern);
         }},
        {R"(HAlign="haBlock" VAlign="vaBottom" WordWrap="False" Rotation="-90" GapX="0")",
         [](const MemoView& m) {
             EXPECT_EQ(m.hAlign, HAlign::Block);
             EXPECT_EQ(m.vAlign, VAlign::Bottom);
             EXPECT_FALSE(m.wordWrap);
             EXPECT_EQ(m.rotation, 270);
             EXPECT_DOUBLE_EQ(m.gapX, 0);
             EXPECT_DOUBLE_EQ(m.gapY, 1);
         }},
        {R"(Memo.Text="a&#13;&#10;b&#13;c" ExpressionDelimiters="&#60;%,%&#62;")",
         [](const MemoView& m) {
             EXPECT_EQ(m.text, "a\nb\nc");
             EXPECT_EQ(m.openDelimiter, "<%");
             EXPECT_EQ(m.closeDelimiter, "%>");
         }},
    };
    for (const auto& row : rows) {
        // SCOPED_TRACE puts the row's attribute text into any failure, since every row runs
        // through the same checks.
        SCOPED_TRACE(row.attrs);
        const auto t = readObjects(
            QStringLiteral("<TfrxMemoView Name=\"M\" %1/>").arg(QString::fromUtf8(row.attrs)));
        row.check(static_cast<const MemoView&>(onlyView(*t)));
    }
}

// Every name in the symbologies() table, as written and in upper case, must map to its own
// symbology. Null entries in a barTypes list are skipped. barType keeps the spelling from the
// file.
TEST(Fr3Reader, EveryBarTypeNameReadsAsItsOwnSymbologyInAnyLetterCase) {
    const auto read = [](const QString& barType) -> BarcodeView {
        const auto t = readObjects(
            QStringLiteral(R"(<TfrxBarCodeView Name="B" BarType="%1" Text="1"/>)").arg(barType));
        return static_cast<const BarcodeView&>(onlyView(*t));
    };
    for (const SymbologyInfo& s : symbologies()) {
        for (const char* name : s.barTypes) {
            if (!name)
                continue;
            for (const QString& written : {QString(name), QString(name).toUpper()}) {
                const BarcodeView& b = read(written);
                EXPECT_TRUE(b.knownType) << written.toStdString();
                EXPECT_EQ(b.symbology, s.symbology) << written.toStdString();
                EXPECT_EQ(b.barType, written);
            }
        }
    }
    // A name missing from the table still reads without error, but as an unknown type.
    EXPECT_FALSE(read("bcCodeEAN14").knownType);
}

// The page sets Tahoma at -16, and the band adds Font.Style 1. A view with no ParentFont attribute
// takes both. ParentFont="False" starts from the engine default instead and applies only the
// view's own attributes. A memo placed directly on the page lands in p.views and takes the page
// font.
TEST(Fr3Reader, FontComesFromParentUnlessParentFontIsFalse) {
    const QByteArray xml = R"(<?xml version="1.0"?>
<TfrxReport>
<TfrxReportPage Name="P" Font.Name="Tahoma" Font.Height="-16">
  <TfrxReportTitle Name="T" Height="20" Font.Style="1">
    <TfrxMemoView Name="Inherits"/>
    <TfrxMemoView Name="Own" ParentFont="False" Font.Height="-9"/>
  </TfrxReportTitle>
  <TfrxMemoView Name="OnPage"/>
</TfrxReportPage>
</TfrxReport>)";
    const auto t = readTemplate(xml, "fonts.fr3");
    const Page& p = t->pages[0];
    const Font& inherits = p.bands[0].views[0]->font;
    EXPECT_EQ(inherits.name, "Tahoma");
    EXPECT_EQ(inherits.height, -16);
    EXPECT_TRUE(inherits.bold);
    const Font& own = p.bands[0].views[1]->font;
    EXPECT_EQ(own.name, "Arial"); // the engine's default font
    EXPECT_EQ(own.height, -9);
    EXPECT_FALSE(own.bold);
    ASSERT_EQ(p.views.size(), 1u);
    EXPECT_EQ(p.views[0]->font.name, "Tahoma");
}

// A variable whose name starts with a space is a category and is dropped, leaving two. Values stay
// as expression text, quotes included, and an item without Value has hasValue false.
TEST(Fr3Reader, FormatsListAndVariables) {
    const QByteArray xml = R"(<?xml version="1.0"?>
<TfrxReport>
<Variables>
  <item Name=" Category"/>
  <item Name="UserName" Value="'Nancy'"/>
  <item Name="NoValue"/>
</Variables>
<TfrxReportPage Name="P">
  <TfrxMemoView Name="M" Text="[a] [b]" DisplayFormat.Kind="fkNumeric">
    <Formats>
      <item/>
      <item FormatStr="#,##0.00" Kind="fkNumeric" DecimalSeparator=","/>
    </Formats>
  </TfrxMemoView>
</TfrxReportPage>
</TfrxReport>)";
    const auto t = readTemplate(xml, "formats.fr3");
    ASSERT_EQ(t->variables.size(), 2u); // the category is no variable
    EXPECT_EQ(t->variables[0].name, "UserName");
    EXPECT_EQ(t->variables[0].value, "'Nancy'");
    EXPECT_FALSE(t->variables[1].hasValue);
    const auto& m = static_cast<const MemoView&>(*t->pages[0].views[0]);
    // When a Formats list is present it alone gives the formats, so the memo's DisplayFormat.Kind
    // adds no third entry. An empty item reads as a Text format.
    ASSERT_EQ(m.formats.size(), 2u);
    EXPECT_EQ(m.formats[0].kind, DisplayFormat::Kind::Text);
    EXPECT_EQ(m.formats[1].formatStr, "#,##0.00");
    EXPECT_EQ(m.formats[1].decimalSeparator, ",");
}

// The printer name is not valid UTF-8 and the template declares no encoding, so the reader decodes
// it as Windows-1252.
TEST(Fr3Reader, InvalidUtf8IsReadAsWindows1252) {
    QByteArray xml = labelTemplate("");
    xml.replace("<TfrxReport Version=\"6.9.3\">",
                "<TfrxReport PrintOptions.Printer=\"Padr\xE3o \x80\">");
    const auto t = readTemplate(xml, "cp1252.fr3");
    EXPECT_EQ(t->printerName, QString::fromUtf8("Padrão €"));
}

// Each row's bytes must fail with a message that starts with the file name and a colon and
// contains the expected Turkish problem, in most rows with its line and column. Data and dialog
// pages do not count as report pages, so a template with only those is refused.
TEST(Fr3Reader, ErrorsNameTheFileTheProblemAndWhereInTurkish) {
    const struct {
        const char* name;
        QByteArray bytes;
        const char* problem;
    } rows[] = {
        {"broken.fr3", "<?xml version=\"1.0\"?>\n<TfrxReport>\n<TfrxReportPage></TfrxReport>",
         "satır 3, sütun 29: XML düzgün değil: açılış ve kapanış etiketleri uyuşmuyor"},
        {"truncated.fr3", "<?xml version=\"1.0\"?><TfrxReport>\n<TfrxReportPage Name=\"P\">",
         "satır 2, sütun 25: şablon yarıda kesilmiş, XML beklenmeden bitiyor"},
        {"cut.fr3", "<?xml version=\"1.0\"?><TfrxReport><TfrxReportPage Name=\"P",
         "şablon yarıda kesilmiş"},
        {"empty.fr3", "", "satır 1, sütun 1: şablon yarıda kesilmiş"},
        {"text.fr3", "[Form5.TfrxObjectInspector]\nSplit1=94\n",
         "satır 1, sütun 1: XML düzgün değil: bir XML öğesi bekleniyordu"},
        {"twice.fr3", "<TfrxReport>\n <TfrxReportPage Name=\"a\" Name=\"b\"/></TfrxReport>",
         "satır 2, sütun 36: XML düzgün değil: \"Name\" özniteliği iki kez yazılmış"},
        {"entity.fr3", "<TfrxReport><TfrxReportPage Name=\"&nbsp;\"/></TfrxReport>",
         "XML düzgün değil: tanımsız karakter varlığı (&nbsp;)"},
        {"quote.fr3", "<TfrxReport><TfrxReportPage Name=P/></TfrxReport>",
         "satır 1, sütun 34: XML düzgün değil"},
        {"nopage.fr3", "<?xml version=\"1.0\"?><TfrxReport><TfrxDataPage Name=\"D\"/></TfrxReport>",
         "rapor sayfası yok"},
        {"dialog.fr3", "<TfrxReport><TfrxDialogPage Name=\"D\"/></TfrxReport>",
         "rapor sayfası yok"},
        {"other.fr3", "<?xml version=\"1.0\"?>\n<html><body/></html>",
         "satır 2, sütun 6: rapor şablonu değil, beklenmeyen öğe <html>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            readTemplate(row.bytes, QString::fromUtf8(row.name));
            ADD_FAILURE() << "no error";
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(row.name) + ": ")) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(row.problem))) << e.what();
            // No English parser text reaches the operator.
            for (const char* english : {"mismatch", "Premature", "expected", "Expected",
                                        "redefined", "declared", "Unexpected"})
                EXPECT_FALSE(e.message().contains(QLatin1String(english))) << e.what();
        }
    }
}

// A missing file gives the full path followed by the Turkish open error.
TEST(Fr3Reader, FileErrorsInTurkish) {
    QTemporaryDir dir;
    try {
        readTemplateFile(dir.filePath("absent.fr3"));
        ADD_FAILURE() << "no error";
    } catch (const ReportError& e) {
        EXPECT_EQ(e.message(), dir.filePath("absent.fr3") + ": dosya açılamadı");
    }
}

// A pipe or a device named as a template or as its parent is refused, not waited on or read
// without end.
TEST(Fr3Reader, PipesAndDevicesAreNoTemplates) {
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.fr3");
    // Opening a named pipe for reading would block until a writer appears, and /dev/zero never
    // ends. Both must be refused by their file type before any read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : {pipe, QStringLiteral("/dev/zero")}) {
        try {
            readTemplateFile(path);
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const ReportError& e) {
            EXPECT_EQ(e.message(), path + ": normal bir dosya değil");
        }
    }
    // Named as ParentReport, the same pipe or device is not waited on: the child loads with only
    // its own page and no error.
    for (const QString& parent : {pipe, QStringLiteral("/dev/zero")}) {
        QFile child(dir.filePath("Child.fr3"));
        ASSERT_TRUE(child.open(QIODevice::WriteOnly | QIODevice::Truncate));
        child.write("<inherited ParentReport=\"" + parent.toUtf8() +
                    "\"><TfrxReportPage Name=\"Own\"/></inherited>");
        child.close();
        const auto t = readTemplateFile(child.fileName());
        ASSERT_EQ(t->pages.size(), 1u);
        EXPECT_EQ(t->pages[0].name, "Own");
    }
}

// A memo naming the article in a template declaring `encoding`, its text in those bytes.
QByteArray encodedTemplate(const QByteArray& encoding, const QByteArray& name) {
    return "<?xml version=\"1.0\" encoding=\"" + encoding +
           "\" standalone=\"no\"?>\n<TfrxReport>\n<TfrxReportPage Name=\"P\">\n"
           "<TfrxMemoView Name=\"M\" Text=\"" +
           name + "\"/>\n</TfrxReportPage>\n</TfrxReport>\n";
}

QString memoText(const Template& t) {
    // The fixture's memo sits directly on the page, so it is the page's first view and not inside
    // a band.
    return static_cast<const MemoView&>(*t.pages[0].views[0]).text;
}

// Each row declares an encoding in the XML prolog and writes the memo text in its bytes. Names
// match regardless of case, and aliases such as cp1254 and ibm857 are accepted.
TEST(Fr3Reader, DeclaredEncodingIsHonoured) {
    const struct {
        QByteArray encoding;
        QByteArray bytes;
        const char* text;
    } rows[] = {
        {"windows-1251", "\xCC\xEE\xEB\xEE\xEA\xEE", "Молоко"},
        {"windows-1254",
         "\xDE\xDD"
         "e\xF0"
         "er \xDC\xE7",
         "Şİeğer Üç"},
        {"iso-8859-9",
         "\xE7"
         "ay \xFD\xFEIK",
         "çay ışIK"},
        {"ISO-8859-9",
         "\xDE"
         "EKER",
         "ŞEKER"},
        {"cp1254", "\xFE", "ş"},
        {"koi8-r", "\xED\xCF\xCC\xCF\xCB\xCF", "Молоко"},
        {"ibm857", "\x9F\x8D", "şı"},
        {"windows-1252", "caf\xE9 \x80", "café €"},
        // A declared UTF-8 that is not keeps today's rule.
        {"utf-8", "Padr\xE3o", "Padrão"},
        {"UTF-8", "Çay", "Çay"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.encoding.toStdString());
        const auto t = readTemplate(encodedTemplate(row.encoding, row.bytes), "enc.fr3");
        EXPECT_EQ(memoText(*t), QString::fromUtf8(row.text));
    }
}

// UTF-16 is read in both byte orders when a byte-order mark is present, and little-endian is also
// read without one.
TEST(Fr3Reader, Utf16TemplatesAreRead) {
    const QString xml = QString::fromUtf8(encodedTemplate("UTF-16", "Şeker Ğ"));
    for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        const auto t = readTemplate(encoder.encode(xml), "wide.fr3");
        EXPECT_EQ(memoText(*t), QString::fromUtf8("Şeker Ğ"));
    }
    QStringEncoder noBom(QStringConverter::Utf16LE);
    EXPECT_EQ(memoText(*readTemplate(noBom.encode(xml), "wide.fr3")), QString::fromUtf8("Şeker Ğ"));
}

// An unknown encoding name, a malformed one, a UTF-16 declaration over 8-bit bytes, and a byte
// that is invalid in a multi-byte encoding are each refused in Turkish. The last is reported at
// the line and column of the bad byte.
TEST(Fr3Reader, UnknownOrBrokenEncodingIsRefusedInTurkish) {
    const struct {
        QByteArray encoding;
        QByteArray bytes;
        const char* problem;
    } rows[] = {
        {"x-pilvonex-42", "abc",
         "satır 1, sütun 1: şablonun bildirdiği \"x-pilvonex-42\" kodlaması bilinmiyor"},
        {"utf 8", "abc",
         "satır 1, sütun 54: XML düzgün değil: XML bildirimindeki kodlama adı geçersiz"},
        {"UTF-16", "abc",
         "\"UTF-16\" kodlamasında olduğunu bildiriyor ama dosya bu kodlamada değil"},
        // An invalid byte in a multi-byte encoding, on line 4.
        {"Shift_JIS", "ab\x81",
         "satır 4, sütun 32: şablonda \"Shift_JIS\" kodlamasına uymayan bayt var"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.encoding.toStdString());
        try {
            readTemplate(encodedTemplate(row.encoding, row.bytes), "enc.fr3");
            ADD_FAILURE() << "no error";
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.message().startsWith("enc.fr3: ")) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(row.problem))) << e.what();
        }
    }
}

TEST(Fr3Reader, SizesNoPrinterTakesAreRefusedNamingTheObject) {
    const auto page = [](const QString& pageAttrs, const QString& inside = {}) {
        return QStringLiteral("<TfrxReport><TfrxReportPage Name=\"Page1\" %1>%2"
                              "</TfrxReportPage></TfrxReport>")
            .arg(pageAttrs, inside)
            .toUtf8();
    };
    // Each message names the page, band or object, the attribute, and the value exactly as
    // written, comma included. An unnamed view is named by its tag. 1e400 overflows a double, yet
    // it is still refused and quoted as text.
    const struct {
        QByteArray bytes;
        const char* problem;
    } refused[] = {
        {page(R"(PaperWidth="1000000")"), "\"Page1\" sayfasının PaperWidth değeri (1000000)"},
        {page(R"(PaperHeight="5000,5")"), "\"Page1\" sayfasının PaperHeight değeri (5000,5)"},
        {page(R"(LeftMargin="1e9")"), "\"Page1\" sayfasının LeftMargin değeri (1e9)"},
        {page(R"(ColumnPositions.Text="0&#13;&#10;99999")"),
         "\"Page1\" sayfasının ColumnPositions.Text"},
        {page("", R"(<TfrxMemoView Name="memAd" Width="1e300"/>)"),
         "\"memAd\" nesnesinin Width değeri (1e300)"},
        {page("", R"(<TfrxMemoView Name="memAd" Height="1e400"/>)"),
         "\"memAd\" nesnesinin Height değeri (1e400)"},
        {page(
             "",
             R"(<TfrxMasterData Name="MD"><TfrxBarCodeView Name="bc" Left="-20000"/></TfrxMasterData>)"),
         "\"bc\" nesnesinin Left değeri (-20000)"},
        {page("", R"(<TfrxMasterData Name="MD" RowCount="1e9"/>)"),
         "\"MD\" bandının RowCount değeri (1e9)"},
        {page("", R"(<TfrxMasterData Name="MD" Height="40000"/>)"),
         "\"MD\" bandının Height değeri (40000)"},
        {page("", "<TfrxLineView Top=\"1e20\"/>"), "<TfrxLineView> nesnesinin Top değeri (1e20)"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.bytes.toStdString());
        try {
            readTemplate(row.bytes, "big.fr3");
            ADD_FAILURE() << "no error";
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.message().startsWith("big.fr3: satır 1, sütun")) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(row.problem))) << e.what();
            EXPECT_TRUE(e.message().contains("hiçbir yazıcının basamayacağı")) << e.what();
        }
    }
    // Just inside the limits: a 5 m roll and a band of 10,000 rows.
    const auto t = readTemplate(page(R"(PaperWidth="5000" PaperHeight="100")",
                                     R"(<TfrxMasterData Name="MD" RowCount="10000" Height="10"/>)"),
                                "roll.fr3");
    EXPECT_DOUBLE_EQ(t->pages[0].paperWidth, 5000);
    EXPECT_EQ(t->pages[0].bands[0].rowCount, 10000);
}

// A refused template leaves the Report with no template, so a later prepare() makes zero pages
// instead of printing anything.
TEST(Fr3Reader, RefusedTemplatePrintsNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.fr3");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(labelTemplate("<TfrxMemoView Name=\"M\" Text=\"x\"/>", "dsBarkod", R"(Columns="1")")
                .replace("PaperWidth=\"50\"", "PaperWidth=\"1000000\""));
    f.close();
    Report r;
    EXPECT_THROW(r.loadFromFile(path), ReportError);
    EXPECT_EQ(r.reportTemplate(), nullptr);
    r.prepare();
    EXPECT_EQ(r.pageCount(), 0);
}

// A missing file is not an error: loadFromFile returns false, and it still discards the template
// loaded before, so prepare() gives no pages.
TEST(Fr3Reader, ReportLoadsMissingFileAsEmptyAndThrowsForDamagedOne) {
    QTemporaryDir dir;
    Report r;
    r.loadFromData(labelTemplate(""), "first.fr3");
    EXPECT_FALSE(r.loadFromFile(dir.filePath("absent.fr3")));
    EXPECT_EQ(r.reportTemplate(), nullptr);
    r.prepare();
    EXPECT_EQ(r.pageCount(), 0);

    const QString damaged = dir.filePath("damaged.fr3");
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<TfrxReport><TfrxReportPage>");
    f.close();
    try {
        r.loadFromFile(damaged);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(damaged)) << e.what();
    }
}

// The child's root names its parent by a path relative to the child's folder, and root attributes
// such as the printer override the parent's. An inherited element, matched by Name, changes only
// the attributes it gives, so Memo1 keeps width 100. New memos, variables and pages follow the
// inherited ones. An item with InheritedName keeps the parent's variable.
TEST(Fr3Reader, InheritedReportAppliesItsChangesToTheParentBesideIt) {
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("Base.fr3", R"(<TfrxReport Version="6.7.4" PrintOptions.Printer="Base">
<Variables><item Name="Titulo" Value="'Base'"/></Variables>
<TfrxReportPage Name="Page1">
  <TfrxReportTitle Name="Title" Height="30">
    <TfrxMemoView Name="Memo1" Text="base text" Width="100"/>
    <TfrxMemoView Name="Memo2" Text="kept"/>
  </TfrxReportTitle>
</TfrxReportPage>
</TfrxReport>)");
    write("Child.fr3", R"(<inherited ParentReport="Base.fr3" PrintOptions.Printer="Child">
<Variables><item InheritedName="Titulo"/><item Name="Extra" Value="1"/></Variables>
<inherited Name="Page1">
  <inherited Name="Title">
    <inherited Name="Memo1" Text="child text"/>
    <TfrxMemoView Name="Memo3" Text="added"/>
  </inherited>
</inherited>
<TfrxReportPage Name="Page2"><TfrxMemoView Name="Own" Text="own page"/></TfrxReportPage>
</inherited>)");
    const auto t = readTemplateFile(dir.filePath("Child.fr3"));
    EXPECT_EQ(t->printerName, "Child");
    ASSERT_EQ(t->pages.size(), 2u);
    const auto& views = t->pages[0].bands[0].views;
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(static_cast<const MemoView&>(*views[0]).text, "child text");
    EXPECT_DOUBLE_EQ(views[0]->rect.width(), 100);
    EXPECT_EQ(static_cast<const MemoView&>(*views[1]).text, "kept");
    EXPECT_EQ(static_cast<const MemoView&>(*views[2]).text, "added");
    ASSERT_EQ(t->variables.size(), 2u);
    EXPECT_EQ(t->pages[1].name, "Page2");
}

// A parent chain that comes back to a file already in it is a damaged template, whatever
// name leads back; files of the same name in other folders are no loop.
TEST(Fr3Reader, ParentReportLoopsAreRefusedNamingTheChain) {
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& text) {
        QDir(dir.path()).mkpath(QFileInfo(dir.filePath(name)).path());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // Builds a child that names the given parent, changes memo M on Page1 and adds a page of its
    // own.
    const auto child = [](const QString& parent) {
        return (R"(<inherited ParentReport=")" + parent +
                R"("><inherited Name="Page1">)"
                R"(<inherited Name="M" Text="child"/></inherited>)"
                R"(<TfrxReportPage Name="Own"/></inherited>)")
            .toUtf8();
    };
    write("Self.fr3", child("Self.fr3"));
    write("A.fr3", child("B.fr3"));
    write("B.fr3", child("A.fr3"));
    // sub does not exist; the loop is still found, so sub/.. is resolved by path rather than
    // through the file system.
    write("Dot.fr3", child("sub/../Dot.fr3"));
    // Linked.fr3 is a symbolic link to Link.fr3, so Link.fr3 names itself through another name and
    // the chain shows Link.fr3 twice.
    ASSERT_EQ(::symlink("Link.fr3", QFile::encodeName(dir.filePath("Linked.fr3")).constData()), 0);
    write("Link.fr3", child("Linked.fr3"));
    const struct {
        const char* file;
        const char* chain;
    } loops[] = {
        {"Self.fr3", "Self.fr3 → Self.fr3"}, {"A.fr3", "A.fr3 → B.fr3 → A.fr3"},
        {"B.fr3", "B.fr3 → A.fr3 → B.fr3"},  {"Dot.fr3", "Dot.fr3 → Dot.fr3"},
        {"Link.fr3", "Link.fr3 → Link.fr3"},
    };
    for (const auto& row : loops) {
        SCOPED_TRACE(row.file);
        const QString path = dir.filePath(row.file);
        try {
            readTemplateFile(path);
            ADD_FAILURE() << "no error";
        } catch (const ReportError& e) {
            // The chain starts at the file that was read and ends at the first file that repeats.
            EXPECT_EQ(e.message(), path + ": ParentReport zinciri kendi üzerine dönüyor: " +
                                       QString::fromUtf8(row.chain));
        }
        Report r;
        EXPECT_THROW(r.loadFromFile(path), ReportError);
        r.prepare();
        EXPECT_EQ(r.pageCount(), 0);
    }

    // Three files, two of them named A.fr3, each changing the memo of the one below.
    write("Chain.fr3", child("base/A.fr3"));
    write("base/A.fr3", child("Base.fr3").replace("child", "middle"));
    write("base/Base.fr3", R"(<TfrxReport><TfrxReportPage Name="Page1">
<TfrxMemoView Name="M" Text="base"/><TfrxMemoView Name="N" Text="kept"/></TfrxReportPage>
</TfrxReport>)");
    const auto t = readTemplateFile(dir.filePath("Chain.fr3"));
    ASSERT_EQ(t->pages.size(), 2u);
    ASSERT_EQ(t->pages[0].views.size(), 2u);
    EXPECT_EQ(static_cast<const MemoView&>(*t->pages[0].views[0]).text, "child");
    EXPECT_EQ(static_cast<const MemoView&>(*t->pages[0].views[1]).text, "kept");
}

// Every element counts, its parents' too; the first one too many ends the reading, so that
// whatever follows it is never parsed.
TEST(Fr3Reader, TemplatesOfMoreObjectsThanAnyLabelAreRefused) {
    constexpr int kLimit = 10000;
    // Builds count memos on separate lines. Left cycles through 0 to 149, so the memos overlap
    // rather than growing the band.
    const auto memos = [](int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("<TfrxMemoView Name=\"M%1\" Left=\"%2\" Width=\"40\" "
                                   "Height=\"12\" Text=\"[dsBarkod.&quot;STOKADI&quot;]\"/>\n")
                        .arg(i)
                        .arg(i % 150);
        return text;
    };
    // The report, the page and the band are three of the elements.
    for (const int count : {300, kLimit - 3}) {
        const auto t = readObjects(memos(count));
        EXPECT_EQ(t->pages[0].bands[0].views.size(), static_cast<size_t>(count));
    }
    // 9998 memos make 10,001 elements, so reading stops at the last whole memo. The unclosed memo
    // after it, which would otherwise be a parse error, is never reached.
    const QByteArray over = labelTemplate(memos(kLimit - 2) + "<TfrxMemoView Text=\"unclosed");
    try {
        readTemplate(over, "crowded.fr3");
        ADD_FAILURE() << "no error";
    } catch (const ReportError& e) {
        // At the last whole memo, not at the broken one after it.
        EXPECT_EQ(e.message().toStdString(),
                  QString::fromUtf8("crowded.fr3: satır 10002, sütun 99: şablonda "
                                    "10000'den fazla nesne var")
                      .toStdString());
    }

    // Each file alone is well below the limit; together they are above it.
    QTemporaryDir dir;
    QFile base(dir.filePath("Base.fr3"));
    ASSERT_TRUE(base.open(QIODevice::WriteOnly));
    base.write(labelTemplate(memos(kLimit / 2)));
    base.close();
    // The parent holds 5000 memos plus its report, page and band, and the child adds its root, a
    // page and 5000 more, so together they pass 10,000. The message lists the chain.
    const QByteArray child = "<inherited ParentReport=\"Base.fr3\"><TfrxReportPage Name=\"P2\">" +
                             memos(kLimit / 2).toUtf8() + "</TfrxReportPage></inherited>";
    try {
        // The name passed to readTemplate also places the child, so Base.fr3 is looked for in the
        // temporary folder.
        readTemplate(child, dir.filePath("Child.fr3"));
        ADD_FAILURE() << "no error";
    } catch (const ReportError& e) {
        EXPECT_EQ(e.message(), dir.filePath("Child.fr3") +
                                   QString::fromUtf8(": şablonda, üst şablonlarıyla birlikte, "
                                                     "10000'den fazla nesne var: Child.fr3 → "
                                                     "Base.fr3"));
    }
}

TEST(Fr3Reader, CorpusFilesOfSeveralGenerations) {
    REQUIRE_CORPUS();
    {
        // INI text after the root element.
        const auto t = readTemplateFile(corpusFile("SLC-Delphi_Vendas_Carne.fr3"));
        EXPECT_EQ(t->pages[0].dataSetName, "frxDBDS_empresa");
        EXPECT_TRUE(t->skippedClasses.contains("TfrxGradientView"));
    }
    {
        // Bands in XML order MasterData, ReportTitle, PageHeader, Footer.
        const auto t = readTemplateFile(corpusFile("gabrielbaltazar_INUTILIZACAONFCE.fr3"));
        const auto& bands = t->pages[0].bands;
        ASSERT_EQ(bands.size(), 4u);
        EXPECT_EQ(bands[0].type, BandType::MasterData);
        EXPECT_EQ(bands[1].type, BandType::ReportTitle);
        EXPECT_EQ(bands[2].type, BandType::PageHeader);
        EXPECT_EQ(bands[3].type, BandType::Footer);
        EXPECT_TRUE(t->pages[0].endlessHeight);
    }
    {
        const auto t = readTemplateFile(corpusFile("gabrielbaltazar_DANFeNFCe5_00.fr3"));
        // The reader does not repair a name that was stored encoded twice; it keeps the garbled
        // text as found.
        EXPECT_EQ(t->printerName, QString::fromUtf8("PadrÃ£o")); // stored double-encoded
    }
    {
        // Embedded PNG (TPngImage).
        const auto t = readTemplateFile(corpusFile("shishkinzel_lab_43_25.fr3"));
        int pictures = 0, decoded = 0;
        for (const auto& v : t->pages[0].bands[0].views) {
            if (v->type != ViewType::Picture)
                continue;
            ++pictures;
            decoded += !static_cast<const PictureView&>(*v).image.isNull();
        }
        EXPECT_EQ(pictures, 2);
        EXPECT_EQ(decoded, 1); // the other picture comes from a data field
    }
    {
        // Oldest layout: Memo.Text; every 1-D bar type of the engine's demo.
        const auto t = readTemplateFile(corpusFile("atlemarkeng_22.FR3"));
        int barcodes = 0, known = 0;
        for (const auto& v : t->pages[0].views) {
            if (v->type == ViewType::Barcode) {
                ++barcodes;
                known += static_cast<const BarcodeView&>(*v).knownType;
            } else {
                EXPECT_FALSE(static_cast<const MemoView&>(*v).text.isEmpty());
            }
        }
        // The demo's 23 barcodes must all map to a known symbology.
        EXPECT_EQ(barcodes, 23);
        EXPECT_EQ(known, 23);
    }
    {
        // Inherited report whose parent is not beside it under its saved name.
        const auto t = readTemplateFile(corpusFile("MukaDavid_Grafico.fr3"));
        ASSERT_EQ(t->pages.size(), 1u);
        EXPECT_EQ(t->pages[0].name, "Page2");
        EXPECT_EQ(t->pages[0].bands[0].columns, 3);
    }
    {
        const auto t = readTemplateFile(corpusFile("bogdanpolak_06-WplatomatQRCode.fr3"));
        const auto& qr = static_cast<const BarcodeView&>(*t->pages[0].views[0]);
        EXPECT_EQ(qr.type, ViewType::Barcode2D);
        EXPECT_EQ(qr.symbology, Symbology::Qr);
        EXPECT_EQ(qr.text, "12345678"); // HexData, UTF-16LE
        // 1 is the error level as stored in the template; this test does not check what it means.
        EXPECT_EQ(qr.errorLevel, 1);
    }
}

// readTemplateFile hands back the same shared template while a file's bytes are unchanged. Any
// change, in the file or in its parent, gives a newly parsed one.
TEST(Fr3Reader, TheSameBytesGiveTheTemplateReadBeforeAndChangedOnesAreReadAgain) {
    QTemporaryDir dir;
    // Truncate keeps a rewrite from leaving the old tail behind. The QFile closes as the lambda
    // returns, so its bytes are on disk before the next read.
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    write("label.fr3", labelTemplate(R"(<TfrxMemoView Name="M" Text="first"/>)"));
    const auto a = readTemplateFile(dir.filePath("label.fr3"));
    EXPECT_EQ(readTemplateFile(dir.filePath("label.fr3")), a); // read again, parsed once
    write("label.fr3", labelTemplate(R"(<TfrxMemoView Name="M" Text="second"/>)"));
    const auto b = readTemplateFile(dir.filePath("label.fr3"));
    EXPECT_NE(b, a);
    EXPECT_EQ(static_cast<const MemoView&>(onlyView(*b)).text, "second");
    // The same bytes under another name are another template (pictures are found beside it).
    QFile::copy(dir.filePath("label.fr3"), dir.filePath("copy.fr3"));
    // Identical bytes under another path give a template carrying the new fileName, because
    // pictures are looked up beside that file.
    EXPECT_EQ(readTemplateFile(dir.filePath("copy.fr3"))->fileName, dir.filePath("copy.fr3"));

    // An inherited template also follows its parent's file.
    write("Base.fr3", R"(<TfrxReport><TfrxReportPage Name="Page1">
<TfrxMemoView Name="M" Text="base one"/></TfrxReportPage></TfrxReport>)");
    write("Child.fr3", R"(<inherited ParentReport="Base.fr3"/>)");
    const auto child = readTemplateFile(dir.filePath("Child.fr3"));
    EXPECT_EQ(static_cast<const MemoView&>(*child->pages[0].views[0]).text, "base one");
    write("Base.fr3", R"(<TfrxReport><TfrxReportPage Name="Page1">
<TfrxMemoView Name="M" Text="base two"/></TfrxReportPage></TfrxReport>)");
    // The child's bytes have not changed, yet the new parent text appears, so reuse depends on the
    // parent's contents too.
    const auto again = readTemplateFile(dir.filePath("Child.fr3"));
    EXPECT_EQ(static_cast<const MemoView&>(*again->pages[0].views[0]).text, "base two");
}
