/*
 * Test helpers for report tests. MemoryRecordSource feeds rows held in memory, or one fixed text
 * for every field, to a report through addRecordSource. turkishFormat supplies the format settings
 * and labelTemplate builds a one-band label template to load. After prepare(), pageTexts reads the
 * placed memo and barcode texts back. The path helpers find demo files and the optional shared
 * corpus, and the tool helpers let a test skip or run an external command.
 */
#pragma once
#include "platform/report/display_format.h"
#include "platform/report/record_source.h"
#include "platform/report/report.h"
#include "tests/support/pdf_check.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace testsupport {

// Records held in memory; the row index stays on the last row past the end.
class MemoryRecordSource : public report::RecordSource {
  public:
    // Field names give the column positions: each row's QVariantList is read by the index of the
    // matching name in fields.
    MemoryRecordSource(QString userName, QStringList fields, std::vector<QVariantList> rows)
        : RecordSource(std::move(userName)), fields_(std::move(fields)), rows_(std::move(rows)) {}

    // Answers every field name with the same text.
    static MemoryRecordSource anyField(QString userName, QString text) {
        // No fields and a single empty row, so recordCount is 1 and eof is false after first(),
        // giving the band exactly one pass.
        MemoryRecordSource ds(std::move(userName), {}, {{}});
        // Every override tests isNull rather than isEmpty, so an empty but non-null text still
        // answers every field, while a null text leaves the source behaving as an ordinary one.
        ds.anyFieldText_ = std::move(text);
        return ds;
    }

    int recordCount() const override { return static_cast<int>(rows_.size()); }
    void first() override { row_ = 0; }
    void next() override { ++row_; }
    bool eof() const override { return row_ >= rows_.size(); }
    bool hasField(const QString& field) const override {
        return !anyFieldText_.isNull() || index(field) >= 0;
    }
    QString displayText(const QString& field) const override {
        if (!anyFieldText_.isNull())
            return anyFieldText_;
        const QVariant v = value(field);
        // Doubles get two decimals with a comma separator, e.g. 12.5 gives "12.50" and then
        // "12,50"; any other type uses QVariant's own toString.
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'f', 2)
                .replace(QLatin1Char('.'), QLatin1Char(','));
        return v.toString();
    }
    QVariant value(const QString& field) const override {
        if (!anyFieldText_.isNull())
            return anyFieldText_;
        const int i = index(field);
        if (i < 0 || rows_.empty())
            return {};
        // Past the end row_ equals the row count, and the min clamps it back, e.g. with 2 rows
        // row_ 2 reads row 1, so reading after eof returns the last row instead of indexing out of
        // range.
        const auto& row = rows_[std::min(row_, rows_.size() - 1)];
        // A row shorter than the field list yields an invalid QVariant for the missing columns.
        return i < row.size() ? row[i] : QVariant();
    }

  private:
    // Case-insensitive linear search where the first match wins; -1 when the name is absent.
    int index(const QString& field) const {
        for (int i = 0; i < fields_.size(); ++i)
            if (fields_[i].compare(field, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    QStringList fields_;
    std::vector<QVariantList> rows_;
    size_t row_ = 0;
    QString anyFieldText_;
};

inline QString sourceDir() {
    const QByteArray env = qgetenv("PILVONEX_SOURCE_DIR");
    // The environment variable overrides the compiled-in source directory; an empty value counts
    // as unset.
    return env.isEmpty() ? QStringLiteral(PILVONEX_TEST_SOURCE_DIR) : QString::fromLocal8Bit(env);
}

inline QString demoPath(const QString& name) {
    return QDir(sourceDir()).filePath(QStringLiteral("demo/") + name);
}

// The shared ".fr3" corpus beside the source tree; empty when it is absent.
inline QString corpusDir() {
    // cleanPath collapses the "..", so the returned directory is a plain path.
    const QString dir =
        QDir::cleanPath(QDir(sourceDir()).filePath(QStringLiteral("../shared/fr3-corpus")));
    return QDir(dir).exists() ? dir : QString();
}

inline report::FormatSettings turkishFormat() {
    report::FormatSettings s;
    s.regional = os::turkishRegionalSettings();
    s.currencySymbol = QStringLiteral("TL");
    s.currencyFormat = 3;
    return s;
}

// A template with one master data band over `dataSet` holding `objects` (XML elements).
inline QByteArray labelTemplate(const QString& objects, const QString& dataSet = "dsBarkod",
                                const QString& pageAttrs = {}) {
    // The multi-argument arg fills %1, %2 and %3 in one pass, so a '%' followed by a digit inside
    // objects is not substituted again.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<TfrxReport Version=\"6.9.3\">\n"
               "<TfrxReportPage Name=\"Page1\" PaperWidth=\"50\" PaperHeight=\"30\" "
               "LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\" %3>\n"
               "<TfrxMasterData Name=\"MasterData1\" Height=\"113,3859\" Left=\"0\" "
               "Top=\"18,89765\" Width=\"188,9765\" DataSetName=\"%2\" RowCount=\"0\">\n"
               "%1\n"
               "</TfrxMasterData>\n"
               "</TfrxReportPage>\n"
               "</TfrxReport>\n")
        .arg(objects, dataSet, pageAttrs)
        .toUtf8();
}

// Texts of the memos and barcodes on a prepared page, in placing order.
inline QStringList pageTexts(const report::Report& r, int page = 0) {
    QStringList out;
    const auto* prepared = r.prepared();
    // An unprepared report or a page past the last one gives an empty list.
    if (!prepared || page >= static_cast<int>(prepared->pages.size()))
        return out;
    // Items without a view and views of any other type are skipped.
    for (const auto& item : prepared->pages[static_cast<size_t>(page)].items)
        if (item.view && (item.view->type == report::ViewType::Memo ||
                          item.view->type == report::ViewType::Barcode ||
                          item.view->type == report::ViewType::Barcode2D))
            out << item.text;
    return out;
}

inline bool haveTool(const QString& name) {
    // findExecutable searches the directories of PATH.
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// Skips the test when a command-line tool it needs is not installed.
#define REQUIRE_TOOL(name)                                                                         \
    if (!testsupport::haveTool(name)) {                                                            \
        GTEST_SKIP() << name " is not installed";                                                  \
    }

// Runs a tool and returns its standard output.
inline QString runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // Waits at most 60 seconds. Neither the exit code nor a time-out is checked, so a late or
    // failing tool just yields whatever it printed; standard error is not read.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace testsupport
