// Writes the PDF of a label template for one article row as the first document of its process:
//   report_pdf_probe <template> <out.pdf> <STOKADI> <FIYAT> <BARKOD>
// Exit code 0 after the write.
#include "platform/report/pdf_writer.h"
#include "report_test_support.h"

#include <QFile>
#include <QGuiApplication>

int main(int argc, char** argv) {
    if (argc != 6)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    testsupport::MemoryRecordSource row(
        "dsBarkod", {"STOKADI", "FIYAT", "BARKOD"},
        {{QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4]).toDouble(),
          QString::fromUtf8(argv[5])}});
    report::Report r;
    r.setFormatSettings(testsupport::turkishFormat());
    r.addRecordSource(&row);
    if (!r.loadFromFile(QString::fromLocal8Bit(argv[1])))
        return 1;
    r.prepare();
    QFile out(QString::fromLocal8Bit(argv[2]));
    return out.open(QIODevice::WriteOnly) && out.write(report::pdfDocument(r)) > 0 ? 0 : 1;
}
