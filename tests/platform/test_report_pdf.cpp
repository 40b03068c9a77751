#include "platform/report/pdf_writer.h"
#include "platform/report/report.h"
#include "report_test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

using namespace report;
using testsupport::labelTemplate;
using testsupport::MemoryRecordSource;
using testsupport::runTool;
using testsupport::turkishFormat;

QT_BEGIN_NAMESPACE
inline std::ostream& operator<<(std::ostream& os, const QRect& r) {
    return os << '(' << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height() << ')';
}
QT_END_NAMESPACE

namespace {

// Picture.PropData of a PNG: a red disc on a transparent square.
QString pngPropData() {
    QImage disc(24, 24, QImage::Format_ARGB32);
    disc.fill(Qt::transparent);
    {
        QPainter p(&disc);
        p.setBrush(Qt::red);
        p.setPen(Qt::NoPen);
        p.drawEllipse(2, 2, 20, 20);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    disc.save(&buffer, "PNG");
    const QByteArray cls = "TPngImage";
    QByteArray blob("\x04"
                    "Data\x0A",
                    6);
    const quint32 size = static_cast<quint32>(png.size() + cls.size() + 1);
    for (int i = 0; i < 4; ++i)
        blob.append(static_cast<char>((size >> (8 * i)) & 0xFF));
    blob.append(static_cast<char>(cls.size()));
    blob += cls + png;
    return QString::fromLatin1(blob.toHex().toUpper());
}

// Every kind of object a label draws, on a 100 x 60 mm page.
QByteArray everyObject() {
    const QString objects = QStringLiteral(R"(
<TfrxMemoView Name="Title" Left="8" Top="4" Width="360" Height="30" Font.Height="-20"
  Font.Style="1" ParentFont="False" HAlign="haCenter" Text="[dsBarkod.&#34;STOKADI&#34;]"/>
<TfrxMemoView Name="Styles" Left="8" Top="36" Width="170" Height="22" Font.Height="-13"
  Font.Style="14" ParentFont="False" Text="İtalik çizili Ğğ"/>
<TfrxMemoView Name="Block" Left="8" Top="60" Width="170" Height="60" HAlign="haBlock"
  Frame.Typ="15" Frame.Style="fsDash" Frame.Width="2"
  Text="Iki yana yaslı uzun bir metin, satırları kutunun iki yanına kadar uzanır ve biter."/>
<TfrxMemoView Name="Turned" Left="190" Top="36" Width="30" Height="120" Rotation="90"
  Font.Height="-12" ParentFont="False" Font.Color="16711680" Text="Dikey yazı 90"/>
<TfrxMemoView Name="Clipped" Left="8" Top="124" Width="60" Height="16" Fill.BackColor="65535"
  WordWrap="False" Text="Kırpılan çok uzun yazı burada"/>
<TfrxShapeView Name="Hatch" Left="230" Top="40" Width="60" Height="40" Color="32768"
  BrushStyle="bsDiagCross" Frame.Width="2"/>
<TfrxShapeView Name="Round" Left="300" Top="40" Width="60" Height="40" Shape="skRoundRectangle"
  Color="12632256"/>
<TfrxShapeView Name="Oval" Left="230" Top="90" Width="60" Height="40" Shape="skEllipse"
  Frame.Color="16711680" Frame.Width="3"/>
<TfrxShapeView Name="Tri" Left="300" Top="90" Width="60" Height="40" Shape="skTriangle"
  Color="255"/>
<TfrxLineView Name="Arrow" Left="8" Top="150" Width="170" Height="20" Diagonal="True"
  ArrowEnd="True" ArrowSolid="True" Frame.Width="2"/>
<TfrxLineView Name="Double" Left="8" Top="180" Width="170" Height="0" Frame.Typ="4"
  Frame.Style="fsDouble" Frame.Width="1"/>
<TfrxPictureView Name="Pic" Left="190" Top="160" Width="40" Height="40" Picture.PropData="%1"/>
<TfrxBarCodeView Name="Ean" Left="240" Top="140" Width="100" Height="60" BarType="bcCodeEAN13"
  Expression="&#60;dsBarkod.&#34;BARKOD&#34;&#62;" Zoom="1"/>
<TfrxBarcode2DView Name="Qr" Left="8" Top="190" Width="30" Height="30" BarType="bcCodeQR"
  HexData="500049004C0056004F004E0045005800" BarProperties.PixelSize="2"/>
)")
                                .arg(pngPropData());
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport>
<TfrxReportPage Name="P" PaperWidth="100" PaperHeight="60" LeftMargin="0" RightMargin="0"
  TopMargin="0" BottomMargin="0">
<TfrxMasterData Name="MD" Height="226" Width="377" DataSetName="dsBarkod">%1</TfrxMasterData>
</TfrxReportPage>
</TfrxReport>)")
        .arg(objects)
        .toUtf8();
}

struct Prepared {
    MemoryRecordSource data{"dsBarkod",
                            {"STOKADI", "BARKOD"},
                            {{QStringLiteral("Şişe Çay Bardağı 6'lı"), "8690000000012"}}};
    Report report;
    explicit Prepared(const QByteArray& xml) {
        report.setFormatSettings(turkishFormat());
        report.addRecordSource(&data);
        report.loadFromData(xml, "fixture.fr3");
        report.prepare();
    }
};

// The pages as Qt's own PDF writer puts them: the reference for what a printer received.
QByteArray qtPdf(const Report& report, int resolution) {
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(resolution);
    const QSizeF mm = report.pageSizeMm(0);
    const bool landscape = mm.width() > mm.height();
    writer.setPageLayout(
        QPageLayout(QPageSize(landscape ? mm.transposed() : mm, QPageSize::Millimeter),
                    landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    report.renderPage(0, painter, resolution);
    painter.end();
    return pdf;
}

QImage rasterize(const QByteArray& pdf, int dpi, int page = 1) {
    QTemporaryDir dir;
    QFile f(dir.filePath("doc.pdf"));
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    f.close();
    EXPECT_QPDF_CLEAN(f.fileName());
    runTool("pdftoppm",
            {"-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page),
             "-png", "-singlefile", f.fileName(), dir.filePath("page")});
    return QImage(dir.filePath("page.png")).convertToFormat(QImage::Format_RGB32);
}

// A rectangle in template px as image px at dpi.
QRect scaled(const QRectF& px, int dpi) {
    const double s = dpi / 96.0;
    return QRectF(px.left() * s, px.top() * s, px.width() * s, px.height() * s).toAlignedRect();
}

// Bounding box of the dark pixels inside area.
QRect inkBox(const QImage& img, QRect area) {
    area &= img.rect();
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(img.pixel(x, y)) < 200)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Share of pixels whose grey differs by more than `tolerance`.
double differing(const QImage& a, const QImage& b, int tolerance) {
    const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
    long count = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > tolerance)
                ++count;
    return double(count) / (double(w) * h);
}

QString pdfTool(const char* tool, const QByteArray& pdf, QStringList args = {}) {
    QTemporaryDir dir;
    QFile f(dir.filePath("doc.pdf"));
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    f.close();
    EXPECT_QPDF_CLEAN(f.fileName());
    args << f.fileName();
    if (QByteArray(tool) == "pdftotext")
        args << "-";
    return runTool(tool, args);
}

// A 100 x 30 mm label with lines of text, each in its font.
QByteArray lines(const std::vector<std::pair<QString, QString>>& fontAndText) {
    QString objects;
    int top = 4;
    for (const auto& [family, text] : fontAndText) {
        objects += QStringLiteral(R"(<TfrxMemoView Name="L%1" Left="4" Top="%1" Width="370"
  Height="24" Font.Name="%2" Font.Height="-16" ParentFont="False" WordWrap="False" Text="%3"/>)")
                       .arg(top)
                       .arg(family, text.toHtmlEscaped());
        top += 28;
    }
    return labelTemplate(objects).replace(R"(PaperWidth="50")", R"(PaperWidth="100")");
}

} // namespace

TEST(ReportPdf, PagesLookAsQtsOwnPdfOfThem) {
    REQUIRE_TOOL("pdftoppm");
    Prepared label(everyObject());
    ASSERT_EQ(label.report.pageCount(), 1);
    constexpr int dpi = 150;
    const QImage reference = rasterize(qtPdf(label.report, 600), dpi);
    // Twice: the second document reuses the glyphs, pictures and shapes the first one kept.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const QImage printed = rasterize(pdfDocument(label.report, 600), dpi);
        ASSERT_LE(std::abs(printed.width() - reference.width()), 1); // page size rounded
        ASSERT_LE(std::abs(printed.height() - reference.height()), 1);
        // Each object's ink lies where Qt put it.
        for (const PreparedItem& item : label.report.prepared()->pages[0].items) {
            if (!item.view)
                continue;
            SCOPED_TRACE(item.view->name.toStdString());
            const QRect area =
                scaled(QRectF(item.origin + item.view->rect.topLeft(), item.view->rect.size())
                           .normalized()
                           .adjusted(-4, -4, 4, 4),
                       dpi);
            const QRect a = inkBox(reference, area), b = inkBox(printed, area);
            ASSERT_FALSE(a.isEmpty());
            EXPECT_LE((a.topLeft() - b.topLeft()).manhattanLength(), 2) << a << b;
            EXPECT_LE((a.bottomRight() - b.bottomRight()).manhattanLength(), 2) << a << b;
        }
        // And the same is drawn inside them: pixels apart only on smoothed edges.
        EXPECT_LT(differing(reference, printed, 128), 0.002);
        const QRect common = reference.rect() & printed.rect();
        const auto blurred = [&](const QImage& img) {
            return img.copy(common).scaled(common.size() / 4, Qt::IgnoreAspectRatio,
                                           Qt::SmoothTransformation);
        };
        EXPECT_LT(differing(blurred(reference), blurred(printed), 40), 0.002);
    }
}

TEST(ReportPdf, TextCanBeCopiedOutAndFontsAreEmbedded) {
    REQUIRE_TOOL("pdftotext");
    Prepared label(everyObject());
    const QByteArray pdf = pdfDocument(label.report);
    const QString text = pdfTool("pdftotext", pdf);
    for (const char* expected : {"Şişe Çay Bardağı 6'lı", "İtalik çizili Ğğ", "Dikey yazı 90",
                                 "Iki yana yaslı uzun", "8", "690000"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.toStdString();
    REQUIRE_TOOL("pdffonts");
    const QString fonts = pdfTool("pdffonts", pdf);
    const QStringList lines = fonts.split('\n', Qt::SkipEmptyParts).mid(2);
    EXPECT_GE(lines.size(), 3) << fonts.toStdString(); // regular, bold, bold italic
    for (const QString& line : lines) {
        EXPECT_TRUE(line.contains(QRegularExpression(R"(CID TrueType +Identity-H +yes yes yes)")))
            << line.toStdString();
        EXPECT_TRUE(line.startsWith("PLVX")) << line.toStdString(); // a subset
    }
}

TEST(ReportPdf, EachPageKeepsItsOwnSizeAndNothingIsTurned) {
    REQUIRE_TOOL("pdfinfo");
    const QByteArray xml = R"(<TfrxReport>
<TfrxReportPage Name="A" PaperWidth="50" PaperHeight="30"><TfrxMemoView Text="a"/></TfrxReportPage>
<TfrxReportPage Name="B" PaperWidth="30" PaperHeight="50"><TfrxMemoView Text="b"/></TfrxReportPage>
</TfrxReport>)";
    Prepared doc(xml);
    ASSERT_EQ(doc.report.pageCount(), 2);
    const QString info = pdfTool("pdfinfo", pdfDocument(doc.report), {"-f", "1", "-l", "2"});
    EXPECT_TRUE(info.contains(QRegularExpression(R"(Page +1 size: +141\.73\d* x 85\.03\d* pts)")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(R"(Page +2 size: +85\.03\d* x 141\.73\d* pts)")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(R"(Page +1 rot: +0)"))) << info.toStdString();
    EXPECT_TRUE(info.contains("Creator:         Pilvonex")) << info.toStdString();
    // A run of pages printed apart: the second page alone, in its own size.
    const QString run = pdfTool("pdfinfo", pdfDocument(PageRun(doc.report, 1, 1)), {});
    EXPECT_TRUE(run.contains(QRegularExpression(R"(Pages: +1\n)"))) << run.toStdString();
    EXPECT_TRUE(run.contains(QRegularExpression(R"(Page size: +85\.03\d* x 141\.73\d* pts)")))
        << run.toStdString();
}

TEST(ReportPdf, GhostscriptReadsItWithoutComplaint) {
    // CUPS filters hand PDF to Ghostscript or Poppler; both must take it as it is. Fonts of
    // each kind: TrueType and CFF cut from the font, Type 1 rebuilt (the default font here).
    REQUIRE_TOOL("gs");
    const std::vector<QByteArray> documents = {
        everyObject(), lines({{"DejaVu Sans", QString::fromUtf8("fiyat şeker İzmir 漢 12,50")},
                              {"C059", QString::fromUtf8("fiyat şeker office 12,50")}})};
    for (const QByteArray& xml : documents) {
        Prepared label(xml);
        QTemporaryDir dir;
        QFile f(dir.filePath("doc.pdf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdfDocument(label.report));
        f.close();
        EXPECT_QPDF_CLEAN(f.fileName());
        QProcess gs;
        gs.start("gs", {"-q", "-dNOPAUSE", "-dBATCH", "-dPDFSTOPONERROR", "-sDEVICE=png16m", "-r72",
                        "-sOutputFile=" + dir.filePath("page.png"), f.fileName()});
        ASSERT_TRUE(gs.waitForFinished(60000));
        const QString said =
            QString::fromUtf8(gs.readAllStandardOutput() + gs.readAllStandardError());
        EXPECT_EQ(gs.exitCode(), 0) << said.toStdString();
        EXPECT_FALSE(said.contains("rror", Qt::CaseInsensitive)) << said.toStdString();
        EXPECT_FALSE(QImage(dir.filePath("page.png")).isNull());
    }
}

namespace {

struct WordBox {
    QString text;
    QRectF box; // pt
};

// The words of a PDF's first page with their boxes, as pdftotext reads them.
std::vector<WordBox> words(const QByteArray& pdf) {
    std::vector<WordBox> out;
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    auto it = word.globalMatch(pdfTool("pdftotext", pdf, {"-bbox"}));
    while (it.hasNext()) {
        const auto m = it.next();
        out.push_back(
            {m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                   QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return out;
}

// The text pdftotext reads from a PDF, without the line and page end it adds.
QString extracted(const QByteArray& pdf) {
    QString text = pdfTool("pdftotext", pdf);
    while (text.endsWith('\n') || text.endsWith('\f'))
        text.chop(1);
    return text;
}

} // namespace

TEST(ReportPdf, MissingCharacterBoxesKeepTheirWidthAsInQtsPdf) {
    REQUIRE_TOOL("pdftotext");
    // No installed font holds the ideographs or the new Latin letter: each draws its font's box,
    // the ideographs in a run of their own, the letter inside the run of its word.
    const std::vector<std::pair<QString, QString>> rows = {
        {"DejaVu Sans", QString::fromUtf8("Çay 漢字 fiyatı: 12,50 TL")},
        {"DejaVu Sans", QString::fromUtf8("Kaşar \uA7C0\uA7C0 12,50 TL")},
        {"C059", QString::fromUtf8("Kaşar \uA7C0\uA7C0 12,50 TL")},
    };
    Prepared label(lines(rows));
    const QByteArray ours = pdfDocument(label.report, 600);
    const QByteArray qts = qtPdf(label.report, 600);
    // The words after the boxes stand where Qt put them.
    const std::vector<WordBox> reference = words(qts), printed = words(ours);
    int compared = 0;
    for (const WordBox& w : reference) {
        if (w.text != "12,50" && w.text != "TL")
            continue;
        const auto same = std::find_if(printed.begin(), printed.end(), [&](const WordBox& p) {
            return p.text == w.text && std::abs(p.box.center().y() - w.box.center().y()) < 3;
        });
        ASSERT_NE(same, printed.end()) << w.text.toStdString();
        EXPECT_NEAR(same->box.left(), w.box.left(), 0.2) << w.text.toStdString();
        EXPECT_NEAR(same->box.right(), w.box.right(), 0.2) << w.text.toStdString();
        ++compared;
    }
    EXPECT_EQ(compared, 6); // two words on each line
    // The boxes are drawn side by side as in Qt's page, and their characters copy out.
    REQUIRE_TOOL("pdftoppm");
    EXPECT_LT(differing(rasterize(qts, 150), rasterize(ours, 150), 128), 0.002);
    EXPECT_EQ(extracted(ours).toStdString(),
              (rows[0].second + "\n" + rows[1].second + "\n" + rows[2].second).toStdString());
}

namespace {

// A label template in a file of its own, as a process reads it.
QString templateFile(const QTemporaryDir& dir, const QString& name, const QByteArray& xml) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml);
    return f.fileName();
}

// The PDF of a template for an article, written by a new process as its first document.
QByteArray firstInProcess(const QString& fr3, const QString& name, double price,
                          const QString& code) {
    QTemporaryDir dir;
    const QString out = dir.filePath("first.pdf");
    QProcess probe;
    probe.start(REPORT_PDF_PROBE, {fr3, out, name, QString::number(price), code});
    EXPECT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The PDF of a template for an article, written in this process.
QByteArray inThisProcess(const QString& fr3, const QString& name, double price,
                         const QString& code) {
    MemoryRecordSource data("dsBarkod", {"STOKADI", "FIYAT", "BARKOD"}, {{name, price, code}});
    Report r;
    r.setFormatSettings(turkishFormat());
    r.addRecordSource(&data);
    EXPECT_TRUE(r.loadFromFile(fr3));
    r.prepare();
    return pdfDocument(r);
}

} // namespace

TEST(ReportPdf, ShapedTextCopiesOutAsWritten) {
    REQUIRE_TOOL("pdftotext");
    // Ligatures, letters written as a base and a combining mark (which shaping draws with the
    // composed letter's glyph), the composed letters, both forms in one document, characters
    // outside the Basic Multilingual Plane and missing ones.
    const QString decomposed = QString::fromUtf8("s\u0327eker I\u0307zmir g\u0306");
    const QString composed = QString::fromUtf8("şeker İzmir ğ");
    const std::vector<std::pair<QString, QString>> rows = {
        {"DejaVu Sans", "fiyat fincan flüt office"},
        {"DejaVu Serif", "fiyat fincan flüt office"},
        {"C059", "fiyat fincan flüt office"},
        {"P052", "fiyat fincan flüt office"},
        {"URW Gothic", "fiyat fincan flüt office"},
        {"DejaVu Sans", decomposed},
        {"C059", decomposed}, // its marks come from another font
        {"DejaVu Sans", composed},
        {"DejaVu Sans", composed + " " + decomposed},
        {"DejaVu Sans", QString::fromUtf8("Elma \U0001F34E 2\U0001F600")},
        {"DejaVu Sans", QString::fromUtf8("Çay 漢字 fiyatı")},
    };
    QTemporaryDir dir;
    std::vector<QString> files;
    for (const auto& [family, text] : rows) {
        SCOPED_TRACE(family.toStdString() + ": " + text.toStdString());
        files.push_back(
            templateFile(dir, QString("row%1.fr3").arg(files.size()), lines({{family, text}})));
        EXPECT_EQ(extracted(firstInProcess(files.back(), "", 1, "")).toStdString(),
                  text.toStdString());
    }
    // In one process, each row after all the others.
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i].first.toStdString() + ": " + rows[i].second.toStdString());
            EXPECT_EQ(extracted(inThisProcess(files[i], "", 1, "")).toStdString(),
                      rows[i].second.toStdString());
        }
    }
}

TEST(ReportPdf, TheSameLabelGivesTheSameBytesWhateverWasPrintedBefore) {
    const QString shelf = testsupport::demoPath("raf_etiketi.fr3");
    const QString discount = testsupport::demoPath("indirim_etiketi.fr3");
    const QString name = QString::fromUtf8("Çaykur Rize Çayı 1000 g");
    const QByteArray first = firstInProcess(shelf, name, 205, "8690001010010");
    ASSERT_FALSE(first.isEmpty());
    // A hundred other labels: other names, prices and codes, on both demo templates.
    const QStringList words =
        QString::fromUtf8(
            "Zeytinyağı Şeftali Kayısı Ğevrek Öğütülmüş Ünlü İncir Fındık Jöle Quark Vişne "
            "Böğürtlen Xylitol Waffle ½ kg € % & @ # fiyatı office")
            .split(' ');
    for (int i = 0; i < 100; ++i)
        inThisProcess(i % 2 ? shelf : discount,
                      words[i % words.size()] + ' ' + words[(i * 7 + 3) % words.size()], 1.25 * i,
                      i % 3 ? "8690000000012" : "4006381333931");
    const QByteArray again = inThisProcess(shelf, name, 205, "8690001010010");
    // Only the creation date may differ.
    static const QRegularExpression date(R"(/CreationDate \(D:\d{14}Z\))");
    EXPECT_TRUE(QString::fromLatin1(first).contains(date));
    EXPECT_EQ(QString::fromLatin1(again).replace(date, "/CreationDate ()").toStdString(),
              QString::fromLatin1(first).replace(date, "/CreationDate ()").toStdString());
}
