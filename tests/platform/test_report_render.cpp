/*
 * Tests report rendering end to end. Each test loads a label template, either a demo .fr3 file or
 * a fixture built from one object's XML, prepares it, and then renders it to an image at kDpi or
 * exports a PDF. Image checks find the bounding box of dark pixels or decode the barcodes with
 * zbarimg. PDF checks read text and word boxes with pdftotext and page data with pdfinfo. Areas
 * are written in template px at 96 dpi and converted either to image px or to PDF points. Label
 * sets its formats, record source and value handler before it loads and prepares, so the prepared
 * pages see them.
 */
#include "platform/report/report.h"
#include "report_test_support.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace report;
using testsupport::corpusDir;
using testsupport::demoPath;
using testsupport::haveTool;
using testsupport::labelTemplate;
using testsupport::MemoryRecordSource;
using testsupport::runTool;
using testsupport::turkishFormat;

namespace {

// Each image check renders at this resolution, so toImage scales template coordinates by 300/96 =
// 3.125.
constexpr double kDpi = 300;

// A pixel counts as ink when its gray level is below mid-scale, so light antialiased edges are
// left out of the box.
bool isInk(QRgb c) {
    return qGray(c) < 128;
}

// Bounding box of dark pixels inside `area` (px at kDpi); empty when there are none.
QRect inkBox(const QImage& img, QRect area = {}) {
    // A default-constructed QRect is null, so leaving out the area scans the whole image.
    if (area.isNull())
        area = img.rect();
    // Clipping keeps pixel() in range when an area scaled from template px runs past the image
    // edge.
    area &= img.rect();
    QRect box;
    // Every pixel is visited row by row, and each dark one is united into box; uniting with an
    // empty QRect yields the other rectangle, so box starts empty and grows.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (isInk(img.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// A rectangle in template px (96 dpi) as image px at kDpi.
QRect toImage(QRectF px) {
    // Example: (0,69,189,42) scales to (0,215.625,590.625,131.25), and toAlignedRect rounds
    // outward to (0,215,591,132), so partly covered edge pixels are included.
    const double s = kDpi / 96.0;
    return QRectF(px.left() * s, px.top() * s, px.width() * s, px.height() * s).toAlignedRect();
}

// The image is saved as PNG in a temporary directory, and each non-empty line zbarimg prints with
// --raw is returned as one decoded symbol; nothing found gives an empty list.
QStringList decode(const QImage& img) {
    // The directory and the PNG are removed when dir goes out of scope, which is after zbarimg has
    // run.
    QTemporaryDir dir;
    const QString path = dir.filePath("label.png");
    img.save(path);
    const QString out = runTool("zbarimg", {"--quiet", "--raw", path});
    return out.split('\n', Qt::SkipEmptyParts);
}

// The PDF is checked with EXPECT_QPDF_CLEAN before extraction; "-" sends pdftotext's
// layout-preserving text to the returned output.
QString pdfText(const QString& path) {
    EXPECT_QPDF_CLEAN(path);
    return runTool("pdftotext", {"-layout", path, "-"});
}

// The words that pdftotext finds wholly inside `area` (template px at 96 dpi), joined by blanks.
QString wordsIn(const QString& pdf, QRectF area) {
    // With -bbox, pdftotext emits one word element per word, with its box in PDF points from the
    // page's top-left.
    const QString html = runTool("pdftotext", {"-bbox", pdf, "-"});
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    // Template px become points by the factor 0.75, widened by half a point on every side so
    // edge-touching words count; the shelf barcode area (3.78,69,181.42,42) becomes
    // (2.335,51.25,137.065,32.5).
    const QRectF pt(area.left() * 0.75 - 0.5, area.top() * 0.75 - 0.5, area.width() * 0.75 + 1,
                    area.height() * 0.75 + 1);
    QStringList words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const QRectF box(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                         QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
        // A word is kept only when its whole box lies inside, and words keep pdftotext's output
        // order.
        if (pt.contains(box))
            words << m.captured(5);
    }
    return words.join(' ');
}

// Fixture with a one-row source "dsBarkod" of three fields and a report. data is declared before
// report, so it is destroyed after the report that was handed its address.
struct Label {
    MemoryRecordSource data;
    Report report;

    Label(const QString& file, QVariantList row)
        : data("dsBarkod", {"STOKADI", "FIYAT", "BARKOD"}, {std::move(row)}) {
        // Formats, source and handler are all set before loadFromFile and prepare, so the prepared
        // page uses them.
        report.setFormatSettings(turkishFormat());
        report.addRecordSource(&data);
        // The handler fills two names that dsBarkod does not carry with fixed formatted strings
        // and leaves value untouched for any other name.
        report.setOnGetValue([](const QString& name, QVariant& value) {
            if (name == "INDIRIMLIFIYAT")
                value = QStringLiteral("1.080,00");
            else if (name == "INDIRIMTUTARI")
                value = QStringLiteral("154,50");
        });
        EXPECT_TRUE(report.loadFromFile(demoPath(file)));
        report.prepare();
    }
};

// A Label with an empty row is built, its template is replaced by labelTemplate's fixture around
// the given objects, and it is prepared again, keeping the formats, source and handler. It lives
// on the heap because the report holds the address of its data member, so the Label is never
// moved.
std::unique_ptr<Label> fromObjects(const QString& objects) {
    auto l = std::make_unique<Label>("raf_etiketi.fr3", QVariantList{});
    l->report.loadFromData(labelTemplate(objects), "fixture.fr3");
    l->report.prepare();
    return l;
}

} // namespace

TEST(ReportRender, ShelfLabelImageShowsTextAndReadableBarcode) {
    Label label("raf_etiketi.fr3", {QStringLiteral("Çay Bardağı 6'lı"), 1234.5, "8690000000012"});
    ASSERT_EQ(label.report.pageCount(), 1);
    const QImage img = label.report.renderToImage(0, kDpi);
    // 50 mm at 300 dpi is 590.55 px, which becomes 591, and 30 mm is 354.33 px, which becomes 354.
    EXPECT_EQ(img.size(), QSize(591, 354)); // 50 x 30 mm
    // The three template bands, y 0–36, 40–67 and 69–111, must each hold ink, for the name, the
    // price and the barcode.
    EXPECT_FALSE(inkBox(img, toImage({0, 0, 189, 36})).isEmpty()) << "article name";
    EXPECT_FALSE(inkBox(img, toImage({0, 40, 189, 27})).isEmpty()) << "price";
    const QRect bars = inkBox(img, toImage({0, 69, 189, 42}));
    ASSERT_FALSE(bars.isEmpty()) << "barcode";
    // 95 modules + 8 left at 1.5 px, centred on the label.
    EXPECT_NEAR(bars.center().x(), img.width() / 2.0, 0.05 * img.width());
    REQUIRE_TOOL("zbarimg");
    // The 13 digits read back verbatim, so the bars are complete and include their check digit.
    EXPECT_EQ(decode(img), QStringList{"8690000000012"});
}

TEST(ReportRender, ShelfLabelPdfHoldsNameAndFormattedPrice) {
    REQUIRE_TOOL("pdftotext");
    Label label("raf_etiketi.fr3", {QStringLiteral("Çay Bardağı 6'lı"), 1234.5, "8690000000012"});
    QTemporaryDir dir;
    const QString pdf = dir.filePath("raf.pdf");
    label.report.exportPdf(pdf);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QString::fromUtf8("Çay Bardağı 6'lı"))) << text.toStdString();
    // The row's 1234.5 is printed with dot thousands, comma decimals and a trailing "TL".
    EXPECT_TRUE(text.contains("1.234,50 TL")) << text.toStdString();
    const QString info = runTool("pdfinfo", {pdf});
    // pdfinfo gives the page size in points: 50 mm is 141.73 pt and 30 mm is 85.039 pt.
    EXPECT_TRUE(info.contains(QRegularExpression("Pages: +1\n"))) << info.toStdString();
    // 50 x 30 mm
    EXPECT_TRUE(info.contains(QRegularExpression(R"(141\.73\d* x 85\.03\d* pts)")))
        << info.toStdString();
}

TEST(ReportRender, DiscountLabelShowsHandlerValues) {
    Label label("indirim_etiketi.fr3", {QStringLiteral("Zeytinyağı 1 L"), 1234.5, "4006381333931"});
    ASSERT_EQ(label.report.pageCount(), 1);
    // Decoding here runs only if zbarimg is present, so the PDF checks below still run on hosts
    // that have only pdftotext.
    if (haveTool("zbarimg")) {
        EXPECT_EQ(decode(label.report.renderToImage(0, kDpi)), QStringList{"4006381333931"});
    }
    REQUIRE_TOOL("pdftotext");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("indirim.pdf");
    label.report.exportPdf(pdf);
    const QString text = pdfText(pdf);
    // "-154,50 TL" and "1.080,00 TL" come from the setOnGetValue handler, not from the row, so
    // this shows that handler values reach the page.
    for (const char* expected :
         {"İNDİRİM", "Zeytinyağı 1 L", "1.234,50 TL", "-154,50 TL", "1.080,00 TL"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.toStdString();
}

TEST(ReportRender, RefusedBarcodeDataIsSaidInTheBarcodeArea) {
    REQUIRE_TOOL("pdftotext");
    QTemporaryDir dir;
    // This is the shelf barcode object's bounds in template px; the refusal line must fall wholly
    // inside it.
    const QRectF shelfBars(3.78, 69, 181.42, 42); // the shelf label's barcode object
    // The shelf label draws EAN-13 without calculating the check digit.
    for (const char* code :
         {"2700001", "869000000001", "8690000000011", "12345", "86900A0000012"}) {
        SCOPED_TRACE(code);
        // The refused data are 7, 12 and 5 digits, a 13-digit code whose last digit differs from
        // the valid 8690000000012, and a code with a letter.
        Label label("raf_etiketi.fr3", {QStringLiteral("Dana Kıyma"), 549.9, code});
        const QString pdf = dir.filePath("raf.pdf");
        label.report.exportPdf(pdf);
        // The expected line is the fixed prefix followed by the data exactly as given.
        EXPECT_EQ(wordsIn(pdf, shelfBars), QStringLiteral("Geçersiz barkod: ") + code);
        if (haveTool("qpdf")) {
            EXPECT_TRUE(runTool("qpdf", {"--check", pdf})
                            .contains("No syntax or stream encoding errors found"));
        }
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("Dana Kıyma"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("549,90 TL"))) << text.toStdString();
        const QImage img = label.report.renderToImage(0, kDpi);
        // The refusal text itself draws ink inside the barcode area of the image.
        EXPECT_FALSE(inkBox(img, toImage(shelfBars)).isEmpty());
    }
    // Other symbologies, a narrow area and a turned code: the line stays inside the object.
    const struct {
        const char* attrs;
        QRectF area;
        const char* data;
    } rows[] = {
        {R"(BarType="bcCode_2_5_interleaved")", {10, 10, 160, 40}, "12A4"},
        {R"(BarType="bcCodeEAN8")", {10, 10, 60, 12}, "1234567"},
        {R"(BarType="bcCodeUPC_A" CalcCheckSum="True" Rotation="90")", {60, 2, 40, 110}, "ABC"},
    };
    // The rows cover interleaved 2 of 5 with a letter, EAN-8 with 7 digits in a 60x12 area, and
    // UPC-A with letters turned by 90 degrees.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.attrs);
        // AutoSize="False" keeps the object at the row's area, which the refusal line must stay
        // inside.
        const auto l = fromObjects(QStringLiteral(R"(<TfrxBarCodeView Name="B" Left="%1" Top="%2"
            Width="%3" Height="%4" AutoSize="False" Text="%5" %6/>)")
                                       .arg(row.area.left())
                                       .arg(row.area.top())
                                       .arg(row.area.width())
                                       .arg(row.area.height())
                                       .arg(row.data, row.attrs));
        const QString pdf = dir.filePath("fixture.pdf");
        l->report.exportPdf(pdf);
        EXPECT_EQ(wordsIn(pdf, row.area), QStringLiteral("Geçersiz barkod: ") + row.data);
        const QRect ink = inkBox(l->report.renderToImage(0, kDpi));
        EXPECT_FALSE(ink.isEmpty());
        // The whole page's ink, not just the area's, must fit in the object's image rectangle
        // grown by 1 px, so nothing spills past the object.
        EXPECT_TRUE(toImage(row.area).adjusted(-1, -1, 1, 1).contains(ink));
    }
    // No data leaves the area empty, as blanks around nothing do.
    for (const char* code : {"", "   "}) {
        // For empty and all-blank data, no message appears, the barcode area stays blank, and the
        // article name is still drawn.
        Label label("raf_etiketi.fr3", {QStringLiteral("Dana Kıyma"), 549.9, code});
        const QString pdf = dir.filePath("empty.pdf");
        label.report.exportPdf(pdf);
        EXPECT_FALSE(pdfText(pdf).contains(QStringLiteral("Geçersiz")));
        const QImage img = label.report.renderToImage(0, kDpi);
        EXPECT_TRUE(inkBox(img, toImage(shelfBars)).isEmpty()) << "'" << code << "'";
        EXPECT_FALSE(inkBox(img, toImage({0, 0, 189, 36})).isEmpty()) << "article name";
    }
}

// A picture's linked file is read only when it is a regular file: a pipe or a device draws
// nothing, and the label is not held up.
TEST(ReportRender, PictureFileLinkReadsOnlyRegularFiles) {
    QTemporaryDir dir;
    QImage black(20, 20, QImage::Format_RGB32);
    black.fill(Qt::black);
    const QString png = dir.filePath("logo.png");
    ASSERT_TRUE(black.save(png));
    const QString pipe = dir.filePath("pipe.png");
    // A FIFO with owner read/write. Opening it for reading blocks until a writer appears, so a
    // renderer that opened it would hold the test up.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& link : {png, pipe, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(link.toStdString());
        const auto l = fromObjects(QStringLiteral(R"(<TfrxPictureView Name="Pic" Left="0" )"
                                                  R"(Top="0" Width="50" Height="50" )"
                                                  R"(FileLink="%1"/>)")
                                       .arg(link));
        ASSERT_EQ(l->report.pageCount(), 1);
        // Ink is expected only for the real PNG; the pipe and /dev/zero must leave the page blank.
        EXPECT_EQ(inkBox(l->report.renderToImage(0, kDpi)).isEmpty(), link != png);
    }
}

TEST(ReportRender, SymbologiesDecodeBack) {
    REQUIRE_TOOL("zbarimg");
    const struct {
        const char* barType;
        const char* data;
        const char* expected;
        const char* extra;
    } rows[] = {
        {"bcCodeEAN13", "869000000001", "8690000000012", R"(CalcCheckSum="True")"},
        {"bcCodeEAN8", "96385074", "96385074", ""},
        {"bcCodeUPC_A", "01234567890", "0012345678905", R"(CalcCheckSum="True")"},
        {"bcCode128", "PILVONEX-42", "PILVONEX-42", ""},
        {"bcCode128", "&#38;C;12345678", "12345678", ""},
        {"bcCode39", "abc123", "ABC123", ""},
        {"bcCode_2_5_interleaved", "12345670", "12345670", ""},
        {"bcCode_ITF_14", "1540014128876", "15400141288763", R"(CalcCheckSum="True")"},
        {"bcCodeEAN13", "869000000001", "8690000000012", R"(CalcCheckSum="True" Rotation="90")"},
        {"bcCode_2_5_interleaved", "12345670", "12345670", R"(WideBarRatio="3")"},
        {"bcCode_2_5_interleaved", "12345670", "12345670", R"(WideBarRatio="2,5")"},
        {"bcCode39", "PILVONEX", "PILVONEX", R"(WideBarRatio="3")"},
        {"bcCodeCodabar", "A40156B", "A40156B", R"(WideBarRatio="2,5")"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.barType);
        SCOPED_TRACE(row.extra);
        // Turned rows get a tall 70x110 object at (60,2) instead of 181x70 at (4,20), so the
        // rotated code fits on the label.
        const bool sideways = QByteArray(row.extra).contains("Rotation");
        // ShowText="False" keeps the human-readable line out of the image, so zbarimg sees only
        // bars.
        const QString object =
            QStringLiteral(R"(<TfrxBarCodeView Name="B" Left="%1" Top="%2" Width="%3" Height="%4"
                 BarType="%5" Text="%6" Zoom="1" ShowText="False" %7/>)")
                .arg(sideways ? 60 : 4)
                .arg(sideways ? 2 : 20)
                .arg(sideways ? 70 : 181)
                .arg(sideways ? 110 : 70)
                .arg(row.barType, row.data, row.extra);
        // EAN-13 and ITF-14 rows given without a check digit decode with one appended. UPC-A's 11
        // digits come back as 13, with a leading 0 and the check digit. Code 39 input in lowercase
        // reads back in uppercase.
        auto label = fromObjects(object);
        EXPECT_EQ(decode(label->report.renderToImage(0, kDpi)), QStringList{row.expected});
    }
    // The 2D object takes its content as HexData, and the expected text is compared with zbarimg's
    // UTF-8 output.
    auto qr = fromObjects(R"(<TfrxBarcode2DView Name="Q" Left="50" Top="10" Width="84" Height="84"
        BarType="bcCodeQR" HexData="4D0065007200680061006200610020004400FC006E0079006100"/>)");
    EXPECT_EQ(decode(qr->report.renderToImage(0, kDpi)),
              QStringList{QString::fromUtf8("Merhaba Dünya")});
}

TEST(ReportRender, WideBarRatioSetsTheWidthOfEveryCode) {
    // Width of the bars in narrow modules, counted by hand from each symbology's elements, for
    // the template's WideBarRatio r (2 when absent).
    const struct {
        const char* barType;
        const char* data;
        const char* ratio; // empty: absent
        double modules;
        const char* extra;
    } rows[] = {
        // start 4n, 4 pairs of 4w + 6n, stop w + 2n: 30 + 17r
        {"bcCode_2_5_interleaved", "12345670", "", 64, ""},
        {"bcCode_2_5_interleaved", "12345670", "3", 81, ""},
        {"bcCode_2_5_interleaved", "12345670", "2,5", 72.5, ""},
        // 7 pairs: 48 + 29r, plus two quiet zones of 10 and two bearer sides of 5
        {"bcCode_ITF_14", "1540014128876", "", 136, R"(CalcCheckSum="True")"},
        {"bcCode_ITF_14", "1540014128876", "3", 165, R"(CalcCheckSum="True")"},
        // start 2w + 4n, 2 digits of 2w + 8n, stop 2w + 3n: 23 + 8r
        {"bcCode_2_5_industrial", "12", "", 39, ""},
        {"bcCode_2_5_industrial", "12", "3", 47, ""},
        // start and stop bars 4/3 of a wide one, 9n, 2 digits of 2w + 4n: 17 + 4r + 8r/3
        {"bcCode_2_5_matrix", "12", "", 17 + 8 + 16 / 3.0, ""},
        {"bcCode_2_5_matrix", "12", "3", 37, ""},
        // *ABC*: 5 characters of 3w + 6n, 4 gaps: 34 + 15r
        {"bcCode39", "ABC", "", 64, ""},
        {"bcCode39", "ABC", "3", 79, ""},
        // *+A*: 27 + 12r
        {"bcCode39Extended", "a", "3", 63, ""},
        // A1234B: start and stop 3w + 4n, 4 digits of 2w + 5n, 5 gaps: 33 + 14r
        {"bcCodeCodabar", "1234", "", 61, ""},
        {"bcCodeCodabar", "1234", "3", 75, ""},
        // start w + n, 8 bits of w + n, stop 2n + w: 11 + 10r
        {"bcCodeMSI", "12", "", 31, ""},
        {"bcCodeMSI", "12", "3", 41, ""},
        // *, 1, check digits 1 and 3, *: 5 characters of 2w + 3n, 4 gaps: 19 + 10r
        {"bcCode11", "1", "", 39, ""},
        {"bcCode11", "1", "3", 49, ""},
        // 16 bits of w + n, stop 5w + 4n: 20 + 21r
        {"bcCodePlessey", "1", "", 62, ""},
        {"bcCodePlessey", "1", "3", 83, ""},
        // 4 wide bars, 2 narrow ones, 5 spaces of 2: 12 + 4r
        {"bcPharmacode", "123", "", 20, ""},
        {"bcPharmacode", "123", "3", 24, ""},
        // Interleaved 2 of 5 of 12 and 14 digits: 6 + 6k + (4k + 1)r for k pairs
        {"bcDeutsche_Post_Identcode", "12345678901", "", 92, ""},
        {"bcDeutsche_Post_Identcode", "12345678901", "3", 117, ""},
        {"bcDeutsche_Post_Leitcode", "1234567890123", "3", 135, ""},
        // Codes of 1 to 4 modules wide elements have no ratio.
        {"bcCodeEAN13", "869000000001", "3", 95, R"(CalcCheckSum="True")"},
        {"bcCode128", "PILVONEX", "3", 123, ""},
        {"bcCode93", "ABC", "3", 64, ""},
    };
    // Each narrow module is 480/96 × 2 = 10 image px, so interleaved 2 of 5 at r = 2 is 30 + 34 =
    // 64 modules, or 640 px, and the 0.15-module tolerance is 1.5 px.
    constexpr double dpi = 480, zoom = 2, perModule = dpi / 96 * zoom;
    for (const auto& row : rows) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2 ratio %3").arg(row.barType, row.data, row.ratio).toStdString());
        const QString ratio =
            *row.ratio ? QStringLiteral(R"(WideBarRatio="%1")").arg(row.ratio) : QString();
        // The object is only 10 px wide, so the measured width comes from the code. The 100 mm
        // paper is about 378 template px, and the widest row, 165 modules × 2 + 4 = 334 px, fits
        // on it.
        const QByteArray xml = QStringLiteral(R"(<TfrxReport>
<TfrxReportPage Name="P" PaperWidth="100" PaperHeight="20" LeftMargin="0" TopMargin="0">
  <TfrxBarCodeView Name="B" Left="4" Top="4" Width="10" Height="60" BarType="%1" Text="%2"
    Zoom="2" ShowText="False" %3 %4/>
</TfrxReportPage>
</TfrxReport>)")
                                   .arg(row.barType, row.data, ratio, row.extra)
                                   .toUtf8();
        // No record source is added, because Text holds the data literally.
        Report r;
        r.loadFromData(xml, "ratio.fr3");
        r.prepare();
        const QRect ink = inkBox(r.renderToImage(0, dpi));
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_NEAR(ink.width() / perModule, row.modules, 0.15);
        // Auto size starts at the object's left, EAN-13 after 8 blank modules.
        const double blank = QByteArray(row.barType) == "bcCodeEAN13" ? 8 : 0;
        // The expected left edge is 4 × 5 = 20 image px, or (4 + 16) × 5 = 100 px for EAN-13 with
        // its 8 blank modules at zoom 2.
        EXPECT_NEAR(ink.left(), (4 + blank * zoom) * dpi / 96, 1.5);
    }
    // Every code of narrow and wide elements has its widths counted above, with a ratio given.
    for (const SymbologyInfo& s : symbologies()) {
        // For each symbology with a positive zintWide, some row with a non-empty ratio must map to
        // it through symbologyOfBarType, so a newly added code of that kind fails until it gets a
        // counted row.
        const bool counted = std::any_of(std::begin(rows), std::end(rows), [&](const auto& row) {
            return *row.ratio && symbologyOfBarType(QString(row.barType)) == &s;
        });
        if (s.zintWide > 0) {
            EXPECT_TRUE(counted) << s.barTypes[0];
        }
    }
}

TEST(ReportRender, MemoAlignmentRotationAndFrame) {
    // The memo's image rectangle is (31,31,501,282): 10 × 3.125 = 31.25 rounds down, and 170 ×
    // 3.125 = 531.25 rounds up to 532.
    const auto ink = [](const QString& attrs, const QString& text = "WW") {
        auto label = fromObjects(QStringLiteral(R"(<TfrxMemoView Name="M" Left="10" Top="10"
            Width="160" Height="90" Font.Height="-16" Text="%2" GapX="0" GapY="0" %1/>)")
                                     .arg(attrs, text));
        return std::make_pair(inkBox(label->report.renderToImage(0, kDpi)),
                              toImage({10, 10, 160, 90}));
    };
    {
        const auto [box, memo] = ink(R"(HAlign="haLeft" VAlign="vaTop")");
        // The margins are 10 px across and 25 px down at 300 dpi; the larger vertical one allows
        // for space above the glyphs within a line.
        EXPECT_LT(box.left() - memo.left(), 10);
        EXPECT_LT(box.top() - memo.top(), 25);
    }
    {
        const auto [box, memo] = ink(R"(HAlign="haRight" VAlign="vaBottom")");
        EXPECT_LT(memo.right() - box.right(), 10);
        EXPECT_LT(memo.bottom() - box.bottom(), 25);
    }
    {
        const auto [box, memo] = ink(R"(HAlign="haCenter" VAlign="vaCenter")");
        EXPECT_NEAR(box.center().x(), memo.center().x(), 6);
        EXPECT_NEAR(box.center().y(), memo.center().y(), 12);
    }
    {
        const auto [flat, memo] = ink(R"(HAlign="haCenter")");
        const auto [turned, memo2] = ink(R"(HAlign="haCenter" Rotation="90")");
        // Turning by 90 degrees swaps the ink box's proportions, so "WW", wider than tall, becomes
        // taller than wide.
        EXPECT_GT(flat.width(), flat.height());
        EXPECT_GT(turned.height(), turned.width());
    }
    {
        // Left frame line only.
        const auto [box, memo] = ink(R"(Frame.Typ="1" Frame.Width="2")", "");
        EXPECT_LE(box.width(), 12);
        EXPECT_NEAR(box.left(), memo.left(), 6);
        EXPECT_NEAR(box.height(), memo.height(), 6);
    }
}

TEST(ReportRender, WordWrapBreaksLongTextIntoLines) {
    const QString text = "Uzun bir ürün adı iki satıra sığmalı";
    auto wrapped = fromObjects(QStringLiteral(R"(<TfrxMemoView Name="M" Left="10" Top="10"
        Width="120" Height="90" Text="%1"/>)")
                                   .arg(text));
    auto single = fromObjects(QStringLiteral(R"(<TfrxMemoView Name="M" Left="10" Top="10"
        Width="120" Height="90" WordWrap="False" Text="%1"/>)")
                                  .arg(text));
    const QRect a = inkBox(wrapped->report.renderToImage(0, kDpi));
    const QRect b = inkBox(single->report.renderToImage(0, kDpi));
    // The wrapped ink must be more than twice the height of the single line, so the text splits
    // into several lines.
    EXPECT_GT(a.height(), 2 * b.height());
    // The unwrapped copy runs past 120 px, and the wrapped ink must still end inside the memo's
    // right edge.
    EXPECT_LE(a.right(), toImage({10, 10, 120, 90}).right()); // clipped to the memo
}

TEST(ReportRender, RendersOntoAnyPainterAtItsResolution) {
    Label label("raf_etiketi.fr3", {QStringLiteral("Ad"), 1.0, "8690000000012"});
    QImage low = label.report.renderToImage(0, 96);
    // At 96 dpi, 50 mm is 188.98 px, which becomes 189, and 30 mm is 113.39 px, which becomes 113.
    EXPECT_EQ(low.size(), QSize(189, 113));
    QImage canvas(400, 300, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    p.translate(100, 100);
    // renderPage draws through the painter's current transform, so all ink must start at or beyond
    // the (100,100) translation.
    label.report.renderPage(0, p, 96);
    p.end();
    const QRect box = inkBox(canvas);
    EXPECT_GE(box.left(), 100);
    EXPECT_GE(box.top(), 100);
}

TEST(ReportRender, EveryCorpusFileLoadsAndRenders) {
    const QString dir = corpusDir();
    // With no corpus directory, the test is skipped instead of failed.
    if (dir.isEmpty())
        GTEST_SKIP() << "the .fr3 corpus (../shared/fr3-corpus beside the source tree) is absent";
    QDirIterator it(dir, {"*.fr3", "*.FR3"}, QDir::Files);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        ++files;
        Report r;
        // loadFromFile may throw ReportError, which is recorded as a failure before moving to the
        // next file. A false return ends the whole test through ASSERT_TRUE.
        try {
            ASSERT_TRUE(r.loadFromFile(path));
        } catch (const ReportError& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        // Every alias the template names answers every field.
        std::vector<MemoryRecordSource> data;
        // Sources are added only after the vector is filled, so the addresses the report receives
        // never move. anyField answers "123" for every field of its alias.
        data.reserve(r.reportTemplate()->dataSetNames.size());
        for (const QString& alias : r.reportTemplate()->dataSetNames)
            data.push_back(MemoryRecordSource::anyField(alias, "123"));
        for (auto& ds : data)
            r.addRecordSource(&ds);
        r.prepare();
        ASSERT_GE(r.pageCount(), 1);
        // 72 dpi is enough to show that the first page renders to a non-null image.
        const QImage img = r.renderToImage(0, 72);
        EXPECT_FALSE(img.isNull());
        // For one named corpus file, its QR code is also decoded at 150 dpi and compared with the
        // fixed digits.
        if (QFileInfo(path).fileName() == "bogdanpolak_06-WplatomatQRCode.fr3" &&
            haveTool("zbarimg")) {
            EXPECT_EQ(decode(r.renderToImage(0, 150)), QStringList{"12345678"});
        }
    }
    // The count must be exactly 14, so a missing or extra corpus file fails the test.
    EXPECT_EQ(files, 14);
}
