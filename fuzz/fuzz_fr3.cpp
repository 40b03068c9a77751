// Reads arbitrary bytes as a ".fr3" template, then prepares and draws what it accepts, as
// pictures and as a PDF document.
// Run: fuzz_fr3 -dict=fuzz/fr3.dict -max_total_time=30 <work dir> demo/
#include "platform/report/pdf_writer.h"
#include "platform/report/report.h"

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Two records; every field answers with an EAN-13 text.
class AnyFieldSource : public report::RecordSource {
  public:
    using RecordSource::RecordSource;
    int recordCount() const override { return 2; }
    void first() override { row_ = 0; }
    void next() override { ++row_; }
    bool eof() const override { return row_ >= 2; }
    bool hasField(const QString&) const override { return true; }
    QString displayText(const QString&) const override { return QStringLiteral("8690000000012"); }
    QVariant value(const QString& field) const override { return displayText(field); }

  private:
    int row_ = 0;
};

} // namespace

// Fontconfig keeps the patterns of looked-up fonts until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_fr3";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    report::Report r;
    try {
        r.loadFromData(
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
            QStringLiteral("fuzz.fr3"));
    } catch (const report::ReportError&) {
        return 0;
    }
    std::vector<AnyFieldSource> sets;
    QStringList names = r.reportTemplate()->dataSetNames;
    names << QStringLiteral("dsBarkod");
    sets.reserve(static_cast<size_t>(names.size()));
    for (const QString& name : names) {
        sets.emplace_back(name);
        r.addRecordSource(&sets.back());
    }
    r.setOnGetValue([](const QString& name, QVariant& value) {
        if (name.startsWith(QLatin1Char('I')))
            value = name;
    });
    r.prepare();
    if (r.pageCount() <= 2)
        report::pdfDocument(r, 72);
    for (int i = 0; i < std::min(r.pageCount(), 2); ++i) {
        const QSizeF mm = r.pageSizeMm(i);
        const double longest = std::max(mm.width(), mm.height());
        // At most 160 pixels on the longer side.
        const double dpi = std::min(96.0, 160.0 * 25.4 / std::max(longest, 1.0));
        r.renderToImage(i, dpi);
    }
    return 0;
}
