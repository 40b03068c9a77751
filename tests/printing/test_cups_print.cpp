// Report labels, and printer-command labels handed to the real `lp`, through a CUPS scheduler
// of the test's own (127.0.0.1, a free port, its own folder) with three cups-pdf queues:
// "Etiket" prints, "Reddeden" rejects jobs, "Duraklatilmis" is disabled; none is the default.
// The scheduler keeps at most kMaxJobs active jobs. It is started by scripts/setup_printer.sh,
// as on a first run, and stopped by its process id.
#include "platform/print/cups_job.h"
#include "platform/print/port.h"
#include "platform/print/printer_list.h"
#include "platform/report/report.h"
#include "platform/report/report_error.h"
#include "printing/untLabelPrint.h"
#include "tests/forms/main_window_fixture.h"
#include "tests/printing/printing_fixture.h"
#include "tests/support/pdf_check.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cups/cups.h>
#include <map>

namespace {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

constexpr int kMaxJobs = 3;

Run run(const QString& program, const QStringList& args,
        const QList<QPair<QString, QString>>& env = {}) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const auto& [k, v] : env)
        e.insert(k, v);
    p.setProcessEnvironment(e);
    p.start(program, args);
    if (!p.waitForFinished(120000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

bool haveTool(const char* name) {
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// The scheduler of one test process.
struct Scheduler {
    QTemporaryDir dir{QDir::tempPath() + "/pilvonex-cups-XXXXXX"};
    QString skip;  // why this machine cannot run one
    QString error; // what went wrong starting it

    Scheduler() {
        // A port found free can be taken before the scheduler binds it: then a new one.
        for (int attempt = 0; attempt < 3; ++attempt) {
            error.clear();
            if (start() || !skip.isEmpty())
                return;
            stop();
        }
    }
    ~Scheduler() { stop(); }

    bool start() {
        const QString src = PILVONEX_SOURCE_DIR;
        const Run prepared =
            run("bash", {src + "/tests/e2e/private_cups.sh", "prepare", dir.path()});
        if (prepared.code == 3) {
            skip = prepared.err.trimmed();
            return false;
        }
        if (prepared.code != 0) {
            error = prepared.err;
            return false;
        }
        QFile conf(dir.path() + "/cupsd.conf");
        if (!conf.open(QIODevice::Append) ||
            conf.write("MaxJobs " + QByteArray::number(kMaxJobs) + "\n") < 0) {
            error = "cupsd.conf: " + conf.errorString();
            return false;
        }
        conf.close();
        // Before the first CUPS call of the process: this scheduler, no lpoptions default.
        qputenv("CUPS_SERVER", ("127.0.0.1:" + prepared.out.trimmed()).toUtf8());
        qputenv("CUPS_SERVERROOT", QFile::encodeName(dir.path()));
        qputenv("HOME", QFile::encodeName(dir.path()));
        qunsetenv("PRINTER");
        qunsetenv("LPDEST");
        for (const char* queue : {"Etiket", "Reddeden", "Duraklatilmis"}) {
            const Run set =
                run("bash", {src + "/scripts/setup_printer.sh"},
                    {{"PILVONEX_PDF_QUEUE", queue}, {"PILVONEX_CUPSD_ROOT", dir.path()}});
            if (set.code != 0) {
                error = set.err;
                return false;
            }
        }
        const Run reject = run("cupsreject", {"Reddeden"});
        const Run disable = run("cupsdisable", {"Duraklatilmis"});
        error = reject.err + disable.err;
        return reject.code == 0 && disable.code == 0;
    }
    void stop() {
        run("bash",
            {QString(PILVONEX_SOURCE_DIR) + "/tests/e2e/private_cups.sh", "stop", dir.path()});
    }

    QStringList outputPdfs() const {
        return QDir(dir.path() + "/pdf").entryList({"*.pdf"}, QDir::Files, QDir::Time);
    }
};

Scheduler* scheduler = nullptr;

struct Job {
    int id = 0;
    ipp_jstate_t state = IPP_JSTATE_PENDING;
};

std::vector<Job> jobsOf(const char* queue) {
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    std::vector<Job> result;
    for (int i = 0; i < n; ++i)
        result.push_back({jobs[i].id, jobs[i].state});
    cupsFreeJobs(n, jobs);
    return result;
}

int jobCount() {
    int n = 0;
    for (const char* q : {"Etiket", "Reddeden", "Duraklatilmis"})
        n += int(jobsOf(q).size());
    return n;
}

// The job's attributes that a label printer would follow, as text.
std::map<std::string, std::string> jobAttributes(int id) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = QByteArray("ipp://localhost/jobs/") + QByteArray::number(id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    std::map<std::string, std::string> values;
    for (const char* name : {"media", "orientation-requested", "job-printer-uri"}) {
        if (ipp_attribute_t* a = ippFindAttribute(response, name, IPP_TAG_ZERO)) {
            char text[512];
            ippAttributeString(a, text, sizeof text);
            values[name] = text;
        }
    }
    ippDelete(response);
    return values;
}

class CupsQueues : public MainWindowTest {
  protected:
    static void SetUpTestSuite() { scheduler = new Scheduler; }
    static void TearDownTestSuite() {
        delete scheduler;
        scheduler = nullptr;
    }

    void SetUp() override {
        if (!scheduler->skip.isEmpty())
            GTEST_SKIP() << "no CUPS scheduler of the test's own: "
                         << scheduler->skip.toStdString();
        ASSERT_TRUE(scheduler->error.isEmpty()) << scheduler->error.toStdString();
        MainWindowTest::SetUp();
        print::clearPrinterListOverride(); // the scheduler's queues
        ASSERT_EQ(print::installedPrinterNames(),
                  QStringList({"Duraklatilmis", "Etiket", "Reddeden"}));
        ASSERT_EQ(print::defaultPrinterName(), "");
        // Each test starts without jobs and files of another test of this process.
        // A job that is being printed goes once its filters have stopped.
        for (int i = 0; i < 100; ++i) {
            for (const char* q : {"Etiket", "Reddeden", "Duraklatilmis"})
                cupsCancelJob2(CUPS_HTTP_DEFAULT, q, CUPS_JOBID_ALL, 1);
            if (jobCount() == 0)
                break;
            QTest::qWait(100);
        }
        ASSERT_EQ(jobCount(), 0);
        for (const QString& pdf : scheduler->outputPdfs())
            QFile::remove(scheduler->dir.path() + "/pdf/" + pdf);
        oldCwd = QDir::currentPath();
        folder.copyDemoTemplates();
        QDir::setCurrent(folder.path());
        start({"BARKODPORT=" + folder.path("port.bin"), "PORTSENDTYPE=0"});
    }
    void TearDown() override {
        if (!oldCwd.isEmpty())
            QDir::setCurrent(oldCwd);
        MainWindowTest::TearDown();
    }

    // The shelf label ("Raf Etiketi", a report template) of ST00001 on the printer at index.
    QString printShelfLabel(int printerIndex) {
        QString msg = "old";
        PrintBarcodeLabel("ST00001", 1, 1, 1, 205, 0, printerIndex, msg);
        return msg;
    }

    // The barcode label (a printer-command template) of ST00001, handed to `lp` for the queue.
    QString printCommandLabel(const QString& queue) {
        WriteIniValue("DB", "PORTSENDTYPE", "1");
        WriteIniValue("DB", "BARKODPORT", queue);
        QString msg = "old";
        PrintBarcodeLabel("ST00001", 1, 3, 1, 205, 0, -1, msg);
        return msg;
    }

    static int indexOf(const QString& queue) {
        return int(print::installedPrinterNames().indexOf(queue));
    }

    static Job waitForEnd(const char* queue) {
        for (int i = 0; i < 600; ++i) {
            const auto jobs = jobsOf(queue);
            if (!jobs.empty() && jobs.back().state >= IPP_JSTATE_STOPPED)
                return jobs.back();
            QTest::qWait(100);
        }
        return {};
    }

    QString oldCwd;
};

TEST_F(CupsQueues, ChosenQueueGetsTheLabelAsDesigned) {
    EXPECT_EQ(printShelfLabel(indexOf("Etiket")), "");
    EXPECT_TRUE(messages.shown.empty());

    const Job job = waitForEnd("Etiket");
    ASSERT_GT(job.id, 0) << "no job on the chosen queue";
    EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED);
    EXPECT_EQ(jobCount(), 1); // on no other queue
    auto attrs = jobAttributes(job.id);
    EXPECT_TRUE(QString::fromStdString(attrs["job-printer-uri"]).endsWith("/printers/Etiket"));
    // 50 mm wide and 30 mm high as the template says, not 30 x 50 turned to landscape.
    EXPECT_EQ(attrs["media"], "Custom.50x30mm");
    EXPECT_EQ(attrs["orientation-requested"], "portrait");

    // What the queue wrote: one page 50 x 30 mm (141.7 x 85 pt), unrotated.
    const QStringList pdfs = scheduler->outputPdfs();
    ASSERT_EQ(pdfs.size(), 1);
    const QString pdf = scheduler->dir.path() + "/pdf/" + pdfs.first();
    if (!haveTool("pdfinfo") || !haveTool("pdftotext"))
        GTEST_SKIP() << "poppler-utils is not installed";
    const QString info = run("pdfinfo", {pdf}).out;
    const auto size = QRegularExpression(R"(Page size: +([\d.]+) x ([\d.]+) pts)").match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    EXPECT_NEAR(size.captured(1).toDouble(), 141.7, 1.0) << info.toStdString();
    EXPECT_NEAR(size.captured(2).toDouble(), 85.0, 1.0) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page rot: +0\n"))) << info.toStdString();

    // The label's texts, from the document the queue received (cups-pdf's own PDF draws its
    // glyphs without a text layer).
    const QString doc =
        scheduler->dir.path() + QString("/spool/d%1-001").arg(job.id, 5, 10, QChar('0'));
    EXPECT_QPDF_CLEAN(doc);
    const QString text = run("pdftotext", {doc, "-"}).out;
    EXPECT_TRUE(text.contains("Çaykur Rize Çayı 1000 g")) << text.toStdString();
    EXPECT_TRUE(text.contains("205,00 TL")) << text.toStdString();

    if (!haveTool("pdftoppm") || !haveTool("zbarimg"))
        GTEST_SKIP() << "zbar-tools is not installed";
    run("pdftoppm", {"-r", "300", "-png", pdf, scheduler->dir.path() + "/page"});
    const QString codes =
        run("bash", {"-c", "zbarimg -q " + scheduler->dir.path() + "/page*.png"}).out;
    EXPECT_TRUE(codes.contains("EAN-13:8690001010010")) << codes.toStdString();
}

TEST_F(CupsQueues, RefusedJobReachesTheOperatorAsAnError) {
    createWindow();
    ctl.cbxPrinter->setCurrentIndex(ctl.cbxPrinter->findText("Reddeden"));
    ctl.cbxBarkodEtiketTipi->setCurrentIndex(0); // "Raf Etiketi"
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm));
    ctl.edtBarkod->setFocus();
    QTest::keyClicks(ctl.edtBarkod, "ST00001");
    QTest::keyClick(ctl.edtBarkod, Qt::Key_Return);

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Yazdırılamadı: \"Reddeden\" yazıcısı iş kabul etmiyor.");
    EXPECT_EQ(messages.shown[0].icon, widgets::BoxIcon::Error);
    EXPECT_EQ(jobCount(), 0);
}

TEST_F(CupsQueues, DisabledQueueKeepsTheJob) {
    EXPECT_EQ(printShelfLabel(indexOf("Duraklatilmis")), "");
    EXPECT_TRUE(messages.shown.empty());
    const auto jobs = jobsOf("Duraklatilmis");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, IPP_JSTATE_PENDING);
    EXPECT_EQ(jobCount(), 1);
    EXPECT_TRUE(scheduler->outputPdfs().isEmpty());
}

TEST_F(CupsQueues, NoChoiceAndNoDefaultFollowsTheTemplate) {
    // The template's "Default" names no printer and CUPS has no default: a printer error,
    // after the message about the choice; nothing goes to the first queue.
    try {
        printShelfLabel(-1);
        ADD_FAILURE() << "printed without a printer";
    } catch (const report::ReportError& e) {
        EXPECT_EQ(e.message(),
                  "Yazdırılamadı: Yazıcı seçilmemiş ve sistemde varsayılan yazıcı tanımlı değil.");
    }
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.startsWith("Barkod Basımında Hata : "));
    EXPECT_EQ(jobCount(), 0);

    // A template that names a queue prints there.
    ASSERT_TRUE(setTemplatePrinter(folder.path("demo/raf_etiketi.fr3"), "Etiket"));
    EXPECT_EQ(printShelfLabel(-1), "");
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(jobsOf("Etiket").size(), 1u);
    EXPECT_EQ(jobCount(), 1);
}

TEST_F(CupsQueues, AFullQueueIsSaidToBeFull) {
    for (int i = 0; i < kMaxJobs; ++i)
        ASSERT_EQ(printShelfLabel(indexOf("Duraklatilmis")), "");
    try {
        printShelfLabel(indexOf("Duraklatilmis"));
        ADD_FAILURE() << "printed beyond the scheduler's limit";
    } catch (const report::ReportError& e) {
        EXPECT_EQ(e.message(), "Yazdırılamadı: \"Duraklatilmis\" yazıcısının kuyruğu dolu.");
    }
    EXPECT_EQ(printCommandLabel("Duraklatilmis"),
              "Barkod Dosyası Barkod Portuna Gönderilemedi.! \"Duraklatilmis\" yazıcısının "
              "kuyruğu dolu.");
    EXPECT_EQ(jobCount(), kMaxJobs);
}

TEST_F(CupsQueues, CommandLabelsGoThroughLpAndItsFailuresAreSaid) {
    if (!haveTool("lp"))
        GTEST_SKIP() << "lp is not installed (package cups-client)";
    const QString failed = "Barkod Dosyası Barkod Portuna Gönderilemedi.! ";
    EXPECT_EQ(printCommandLabel("Duraklatilmis"), "");
    ASSERT_EQ(jobsOf("Duraklatilmis").size(), 1u);

    EXPECT_EQ(printCommandLabel("Yok"), failed + "\"Yok\" yazıcısı bulunamadı.");
    EXPECT_EQ(printCommandLabel(""),
              failed + "Yazıcı seçilmemiş ve sistemde varsayılan yazıcı tanımlı değil.");
    EXPECT_EQ(printCommandLabel("Reddeden"), failed + "\"Reddeden\" yazıcısı iş kabul etmiyor.");

    // No lp on the PATH.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(scheduler->dir.path() + "/ppd"));
    EXPECT_EQ(printCommandLabel("Duraklatilmis"), failed + "Yazdırma komutu (lp) başlatılamadı.");
    qputenv("PATH", path);

    EXPECT_EQ(jobCount(), 1);
    EXPECT_TRUE(QFile::exists(folder.path("Barkod.Txt")));
}

// A document of pages of 50 x 30 mm, 30 x 50 mm, 30 x 50 mm and 50 x 30 mm, each holding a word.
QByteArray mixedSizes() {
    QByteArray xml = "<TfrxReport Version=\"6.9.3\">";
    const struct {
        int width, height;
        const char* word;
    } pages[] = {{50, 30, "Bir"}, {30, 50, "İki"}, {30, 50, "Üç"}, {50, 30, "Dört"}};
    int n = 0;
    for (const auto& p : pages)
        xml += QStringLiteral(R"(<TfrxReportPage Name="P%1" PaperWidth="%2" PaperHeight="%3"
                LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
              <TfrxMemoView Name="M%1" Left="10" Top="10" Width="90" Height="30" Text="%4"/>
            </TfrxReportPage>)")
                   .arg(++n)
                   .arg(p.width)
                   .arg(p.height)
                   .arg(QString::fromUtf8(p.word))
                   .toUtf8();
    return xml + "</TfrxReport>";
}

TEST_F(CupsQueues, PagesOfAnotherSizeGoAsJobsOfTheirOwn) {
    report::Report r;
    r.loadFromData(mixedSizes(), "karisik.fr3");
    r.setPrinterName("Etiket");
    r.prepare();
    ASSERT_EQ(r.pageCount(), 4);
    r.print();

    // One job per run of pages of one size, in the document's order, each on its own media.
    // They are all made when print() returns.
    std::vector<Job> jobs;
    for (int i = 0; i < 600; ++i) {
        jobs = jobsOf("Etiket");
        if (std::all_of(jobs.begin(), jobs.end(),
                        [](const Job& j) { return j.state >= IPP_JSTATE_STOPPED; }))
            break;
        QTest::qWait(100);
    }
    ASSERT_EQ(jobs.size(), 3u);
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
    const struct {
        const char* media;
        QStringList words;
    } runs[] = {{"Custom.50x30mm", {"Bir"}},
                {"Custom.30x50mm", {"İki", "Üç"}},
                {"Custom.50x30mm", {"Dört"}}};
    const bool poppler = haveTool("pdfinfo") && haveTool("pdftotext");
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(jobs[k].state, IPP_JSTATE_COMPLETED);
        auto attrs = jobAttributes(jobs[k].id);
        EXPECT_EQ(attrs["media"], runs[k].media);
        EXPECT_EQ(attrs["orientation-requested"], "portrait");
        if (!poppler)
            continue;
        const QString doc =
            scheduler->dir.path() + QString("/spool/d%1-001").arg(jobs[k].id, 5, 10, QChar('0'));
        EXPECT_EQ(
            run("pdftotext", {doc, "-"}).out.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts),
            runs[k].words);
    }
    if (!poppler)
        GTEST_SKIP() << "poppler-utils is not installed";

    // What the queue wrote: every page in its own size and unrotated; L for 50 x 30 mm (141.7 x
    // 85 pt), P for 30 x 50 mm.
    QStringList written;
    for (const QString& pdf : scheduler->outputPdfs()) {
        const QString info =
            run("pdfinfo", {"-f", "1", "-l", "9", scheduler->dir.path() + "/pdf/" + pdf}).out;
        QString pages;
        static const QRegularExpression size(R"(Page +\d+ size: +([\d.]+) x ([\d.]+) pts)");
        for (auto it = size.globalMatch(info); it.hasNext();) {
            const auto m = it.next();
            const QSizeF pt(m.captured(1).toDouble(), m.captured(2).toDouble());
            pages += std::abs(pt.width() - 141.7) < 1 && std::abs(pt.height() - 85) < 1   ? "L"
                     : std::abs(pt.width() - 85) < 1 && std::abs(pt.height() - 141.7) < 1 ? "P"
                                                                                          : "?";
        }
        EXPECT_FALSE(info.contains(QRegularExpression("rot: +[1-9]"))) << info.toStdString();
        written << pages;
    }
    written.sort();
    EXPECT_EQ(written, QStringList({"L", "L", "PP"}));
}

TEST_F(CupsQueues, RefusedRunCancelsTheRunsBeforeIt) {
    // The paused queue would keep the first run's job; the second run's file is gone.
    report::Report r;
    r.loadFromData(mixedSizes(), "karisik.fr3");
    r.prepare();
    const QString pdf = folder.path("bir.pdf");
    report::pdfFileTarget(pdf)->print(report::PageRun(r, 0, 1), r.documentName(), {}, 1);
    const print::JobResult result = print::submitPdfJobs(
        {{"Duraklatilmis", pdf, "karisik.fr3 (1/2)", {50, 30}, 1},
         {"Duraklatilmis", folder.path("yok.pdf"), "karisik.fr3 (2/2)", {30, 50}, 1}});
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.error.isEmpty());
    const auto jobs = jobsOf("Duraklatilmis");
    ASSERT_FALSE(jobs.empty());
    for (const Job& job : jobs)
        EXPECT_EQ(job.state, IPP_JSTATE_CANCELED) << job.id;
}

TEST(CupsJob, NoSchedulerIsSaidInTurkish) {
    cupsSetServer("127.0.0.1:1"); // nothing listens there
    for (const char* printer : {"", "Etiket"}) {
        const print::JobResult r = print::submitPdfJob({printer, "/dev/null", "x", {50, 30}, 1});
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error, "Yazdırma sistemine (CUPS) ulaşılamıyor.") << printer;
    }
    // lp, for which CUPS knows no queue then.
    if (haveTool("lp")) {
        const QByteArray server = qgetenv("CUPS_SERVER");
        qputenv("CUPS_SERVER", "127.0.0.1:1");
        for (const char* queue : {"", "Etiket"})
            EXPECT_EQ(print::runPrintCommand("/dev/null", queue),
                      "Yazdırma sistemine (CUPS) ulaşılamıyor.")
                << queue;
        qputenv("CUPS_SERVER", server);
    }
    cupsSetServer(nullptr);
}

} // namespace
