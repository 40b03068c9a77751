/*
 * Hands PDF files to CUPS as print jobs and turns CUPS refusals into Turkish texts for the
 * operator. submitPdfJob looks up the destination, builds the media, orientation and copies
 * options, and prints the file. A missing destination goes to missingQueueText, and any other
 * refusal goes to refusalText. submitPdfJobs submits a list in order and cancels the jobs it
 * already created when one fails.
 */
#include "platform/print/cups_job.h"

#include <cups/cups.h>
#include <memory>

namespace print {
namespace {

// No password prompt: a queue that asks for one refuses the job instead of blocking.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

// Frees the single destination that cupsGetNamedDest returned.
struct DestDeleter {
    void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};
using Dest = std::unique_ptr<cups_dest_t, DestDeleter>;

QString quoted(const QString& name) {
    return QStringLiteral("\"%1\" yazıcısı").arg(name);
}

} // namespace

bool saysQueueFull(const QString& message) {
    return message.contains(QLatin1String("Too many active jobs"), Qt::CaseInsensitive) ||
           message.contains(QLatin1String("Quota limit reached"), Qt::CaseInsensitive);
}

// CUPS's own texts are English (or the library's language): the operator gets ours.
QString refusalText(int status, const QString& message, const QString& printer) {
    switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
    case IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED:
        return QStringLiteral("%1 iş kabul etmiyor.").arg(quoted(printer));
    case IPP_STATUS_ERROR_NOT_FOUND:
        return QStringLiteral("%1 bulunamadı.").arg(quoted(printer));
    case IPP_STATUS_ERROR_NOT_POSSIBLE:
        // CUPS answers "not possible" for more than a full queue. Only a message naming a job
        // limit makes it a full queue; any other such answer reads as a missing printer.
        if (!saysQueueFull(message))
            return refusalText(IPP_STATUS_ERROR_NOT_FOUND, message, printer);
        [[fallthrough]];
    case IPP_STATUS_ERROR_TOO_MANY_JOBS:
        return QStringLiteral("\"%1\" yazıcısının kuyruğu dolu.").arg(printer);
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return QStringLiteral("Yazdırma sistemine (CUPS) ulaşılamıyor.");
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        return QStringLiteral("%1 için yazdırma izni yok.").arg(quoted(printer));
    case IPP_STATUS_ERROR_BUSY:
        return QStringLiteral("%1 meşgul, iş alamıyor.").arg(quoted(printer));
    default:
        // Statuses not listed show their code as 4 hex digits: 1024 gives "0x0400".
        return QStringLiteral("%1 işi kabul etmedi (IPP durum kodu 0x%2).")
            .arg(quoted(printer))
            .arg(status, 4, 16, QLatin1Char('0'));
    }
}

QString missingQueueText(const QString& printer) {
    // A new connection with a 5000 ms timeout shows whether the scheduler answers at all, and it
    // is closed at once.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                5000, nullptr);
    if (!http)
        return refusalText(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, QString(), printer);
    httpClose(http);
    // Only the part before '/' names the queue, so "/x" counts as no queue named.
    if (printer.section(QLatin1Char('/'), 0, 0).isEmpty())
        return QStringLiteral("Yazıcı seçilmemiş ve sistemde varsayılan yazıcı tanımlı değil.");
    return refusalText(IPP_STATUS_ERROR_NOT_FOUND, QString(), printer);
}

namespace {

// Two decimals with trailing zeros dropped, always with '.': 210 gives "210" and 297.5 gives
// "297.5".
QString millimetres(double mm) {
    QString s = QString::number(mm, 'f', 2);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

// Cancels a job by its number, whichever queue holds it.
void cancelJob(int id) {
    // The job is addressed by URI on the local scheduler, so no queue name is needed. The answer
    // is freed unread, so a failed cancel is not reported.
    ipp_t* request = ippNewRequest(IPP_OP_CANCEL_JOB);
    const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/jobs/"));
}

} // namespace

JobResult submitPdfJob(const PdfJob& job) {
    cupsSetPasswordCB2(noPassword, nullptr);

    const QByteArray name = job.printer.section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray instance = job.printer.section(QLatin1Char('/'), 1).toUtf8();
    // An empty name or instance passes nullptr, which selects the CUPS default destination or the
    // queue's default instance.
    const Dest dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.isEmpty() ? nullptr : name.constData(),
                                     instance.isEmpty() ? nullptr : instance.constData()));
    if (!dest)
        return {0, missingQueueText(job.printer)};

    cups_option_t* options = nullptr;
    int count = 0;
    if (!job.paperMm.isEmpty()) {
        // Paper of 210 x 297 mm gives "Custom.210x297mm". Copies are sent only when above 1.
        const QByteArray media =
            QStringLiteral("Custom.%1x%2mm")
                .arg(millimetres(job.paperMm.width()), millimetres(job.paperMm.height()))
                .toLatin1();
        count = cupsAddOption("media", media.constData(), count, &options);
        count = cupsAddOption("orientation-requested", "3", count, &options); // as designed
    }
    if (job.copies > 1)
        count =
            cupsAddOption("copies", QByteArray::number(job.copies).constData(), count, &options);

    const QByteArray file = job.file.toLocal8Bit();
    const QByteArray title = job.title.toUtf8();
    const int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, dest->name, file.constData(),
                                  title.constData(), count, options);
    // Status and message are read right after printing, before another CUPS call can replace them.
    const ipp_status_t status = cupsLastError();
    const QString message = QString::fromUtf8(cupsLastErrorString());
    cupsFreeOptions(count, options);
    if (id > 0)
        return {id, QString()};
    // The name shown is the destination CUPS found, so an empty printer appears under the
    // default's real name.
    QString shown = QString::fromUtf8(dest->name);
    if (dest->instance)
        shown += QLatin1Char('/') + QString::fromUtf8(dest->instance);
    return {0, refusalText(status, message, shown)};
}

JobResult submitPdfJobs(const std::vector<PdfJob>& jobs) {
    std::vector<int> made;
    for (const PdfJob& job : jobs) {
        const JobResult r = submitPdfJob(job);
        if (!r.ok()) {
            for (int id : made)
                cancelJob(id);
            return r;
        }
        made.push_back(r.jobId);
    }
    // An empty list gives jobId 0 with no error text, which ok() reports as failure.
    return made.empty() ? JobResult{} : JobResult{made.front(), QString()};
}

} // namespace print
