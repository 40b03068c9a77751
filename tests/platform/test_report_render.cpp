#include "platform/report/report.h"
#include "report_test_support.h"

#include <QDirIterator>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report;
using testsupport::corpusDir;
using testsupport::demoPath;
using testsupport::haveTool;
using testsupport::labelTemplate;
using testsupport::MemoryDataSet;
using testsupport::runTool;
using testsupport::turkishFormat;

namespace {

constexpr double kDpi = 300;

bool isInk(QRgb c) {
    return qGray(c) < 128;
}

// Bounding box of dark pixels inside `area` (px at kDpi); empty when there are none.
QRect inkBox(const QImage& img, QRect area = {}) {
    if (area.isNull())
        area = img.rect();
    area &= img.rect();
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (isInk(img.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// A rectangle in template px (96 dpi) as image px at kDpi.
QRect toImage(QRectF px) {
    const double s = kDpi / 96.0;
    return QRectF(px.left() * s, px.top() * s, px.width() * s, px.height() * s).toAlignedRect();
}

QStringList decode(const QImage& img) {
    QTemporaryDir dir;
    const QString path = dir.filePath("label.png");
    img.save(path);
    const QString out = runTool("zbarimg", {"--quiet", "--raw", path});
    return out.split('\n', Qt::SkipEmptyParts);
}

QString pdfText(const QString& path) {
    return runTool("pdftotext", {"-layout", path, "-"});
}

#define REQUIRE_TOOL(name)                                                                         \
    if (!haveTool(name)) {                                                                         \
        GTEST_SKIP() << name " is not installed";                                                  \
    }

struct Label {
    MemoryDataSet data;
    Report report;

    Label(const QString& file, QVariantList row)
        : data("dsBarkod", {"STOKADI", "FIYAT", "BARKOD"}, {std::move(row)}) {
        report.setFormatSettings(turkishFormat());
        report.addDataSet(&data);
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
    EXPECT_EQ(img.size(), QSize(591, 354)); // 50 x 30 mm
    EXPECT_FALSE(inkBox(img, toImage({0, 0, 189, 36})).isEmpty()) << "article name";
    EXPECT_FALSE(inkBox(img, toImage({0, 40, 189, 27})).isEmpty()) << "price";
    const QRect bars = inkBox(img, toImage({0, 69, 189, 42}));
    ASSERT_FALSE(bars.isEmpty()) << "barcode";
    // 95 modules + 8 left at 1.5 px, centred on the label.
    EXPECT_NEAR(bars.center().x(), img.width() / 2.0, 0.05 * img.width());
    REQUIRE_TOOL("zbarimg");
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
    EXPECT_TRUE(text.contains("1.234,50 TL")) << text.toStdString();
    const QString info = runTool("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages: +1\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains("142 x 85 pts")) << info.toStdString();
}

TEST(ReportRender, DiscountLabelShowsHandlerValues) {
    Label label("indirim_etiketi.fr3", {QStringLiteral("Zeytinyağı 1 L"), 1234.5, "4006381333931"});
    ASSERT_EQ(label.report.pageCount(), 1);
    if (haveTool("zbarimg")) {
        EXPECT_EQ(decode(label.report.renderToImage(0, kDpi)), QStringList{"4006381333931"});
    }
    REQUIRE_TOOL("pdftotext");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("indirim.pdf");
    label.report.exportPdf(pdf);
    const QString text = pdfText(pdf);
    for (const char* expected :
         {"İNDİRİM", "Zeytinyağı 1 L", "1.234,50 TL", "-154,50 TL", "1.080,00 TL"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.toStdString();
}

TEST(ReportRender, InvalidCodeDrawsNothingForThatObjectOnly) {
    for (const char* code : {"8690000000011", "86900A0000012", "", "12345678901234"}) {
        SCOPED_TRACE(code);
        Label label("raf_etiketi.fr3", {QStringLiteral("Bozuk Barkod"), 5.0, code});
        ASSERT_EQ(label.report.pageCount(), 1);
        const QImage img = label.report.renderToImage(0, kDpi);
        EXPECT_FALSE(inkBox(img, toImage({0, 0, 189, 36})).isEmpty()) << "article name";
        EXPECT_FALSE(inkBox(img, toImage({0, 40, 189, 27})).isEmpty()) << "price";
        EXPECT_TRUE(inkBox(img, toImage({0, 69, 189, 42})).isEmpty()) << "barcode area";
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
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.barType);
        SCOPED_TRACE(row.extra);
        const bool sideways = QByteArray(row.extra).contains("Rotation");
        const QString object =
            QStringLiteral(R"(<TfrxBarCodeView Name="B" Left="%1" Top="%2" Width="%3" Height="%4"
                 BarType="%5" Text="%6" Zoom="1" ShowText="False" %7/>)")
                .arg(sideways ? 60 : 4)
                .arg(sideways ? 2 : 20)
                .arg(sideways ? 70 : 181)
                .arg(sideways ? 110 : 70)
                .arg(row.barType, row.data, row.extra);
        auto label = fromObjects(object);
        EXPECT_EQ(decode(label->report.renderToImage(0, kDpi)), QStringList{row.expected});
    }
    auto qr = fromObjects(R"(<TfrxBarcode2DView Name="Q" Left="50" Top="10" Width="84" Height="84"
        BarType="bcCodeQR" HexData="4D0065007200680061006200610020004400FC006E0079006100"/>)");
    EXPECT_EQ(decode(qr->report.renderToImage(0, kDpi)),
              QStringList{QString::fromUtf8("Merhaba Dünya")});
}

TEST(ReportRender, MemoAlignmentRotationAndFrame) {
    const auto ink = [](const QString& attrs, const QString& text = "WW") {
        auto label = fromObjects(QStringLiteral(R"(<TfrxMemoView Name="M" Left="10" Top="10"
            Width="160" Height="90" Font.Height="-16" Text="%2" GapX="0" GapY="0" %1/>)")
                                     .arg(attrs, text));
        return std::make_pair(inkBox(label->report.renderToImage(0, kDpi)),
                              toImage({10, 10, 160, 90}));
    };
    {
        const auto [box, memo] = ink(R"(HAlign="haLeft" VAlign="vaTop")");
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
    EXPECT_GT(a.height(), 2 * b.height());
    EXPECT_LE(a.right(), toImage({10, 10, 120, 90}).right()); // clipped to the memo
}

TEST(ReportRender, RendersOntoAnyPainterAtItsResolution) {
    Label label("raf_etiketi.fr3", {QStringLiteral("Ad"), 1.0, "8690000000012"});
    QImage low = label.report.renderToImage(0, 96);
    EXPECT_EQ(low.size(), QSize(189, 113));
    QImage canvas(400, 300, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    p.translate(100, 100);
    label.report.renderPage(0, p, 96);
    p.end();
    const QRect box = inkBox(canvas);
    EXPECT_GE(box.left(), 100);
    EXPECT_GE(box.top(), 100);
}

TEST(ReportRender, EveryCorpusFileLoadsAndRenders) {
    const QString dir = corpusDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "the .fr3 corpus (../shared/fr3-corpus beside the source tree) is absent";
    QDirIterator it(dir, {"*.fr3", "*.FR3"}, QDir::Files);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        ++files;
        Report r;
        try {
            ASSERT_TRUE(r.loadFromFile(path));
        } catch (const ReportError& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        // Every alias the template names answers every field.
        std::vector<MemoryDataSet> data;
        data.reserve(r.reportTemplate()->dataSetNames.size());
        for (const QString& alias : r.reportTemplate()->dataSetNames)
            data.push_back(MemoryDataSet::anyField(alias, "123"));
        for (auto& ds : data)
            r.addDataSet(&ds);
        r.prepare();
        ASSERT_GE(r.pageCount(), 1);
        const QImage img = r.renderToImage(0, 72);
        EXPECT_FALSE(img.isNull());
        if (QFileInfo(path).fileName() == "bogdanpolak_06-WplatomatQRCode.fr3" &&
            haveTool("zbarimg")) {
            EXPECT_EQ(decode(r.renderToImage(0, 150)), QStringList{"12345678"});
        }
    }
    EXPECT_EQ(files, 14);
}
