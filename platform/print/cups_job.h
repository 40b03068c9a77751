#pragma once
#include <QSizeF>
#include <QString>
#include <vector>

namespace print {

// One PDF file for a CUPS queue.
struct PdfJob {
    QString printer; // queue name ("name/instance" allowed); empty: the CUPS default destination
    QString file;    // the PDF file
    QString title;   // the job's name
    QSizeF paperMm;  // sent as the media, width x height as designed; nothing sent when empty
    int copies = 1;
};

// What CUPS answered: the job's number, or a Turkish text of why no job exists.
struct JobResult {
    int jobId = 0;
    QString error;
    bool ok() const { return jobId > 0; }
};

// Whether CUPS's message tells a job limit (MaxJobs, MaxJobsPerPrinter): CUPS refuses such a
// job as "not possible" and says which limit only in words.
bool saysQueueFull(const QString& message);

// The Turkish text of a refusal by CUPS for the queue `printer`: its IPP status and its status
// message (as cupsLastErrorString gives it, or a client's untranslated message).
QString refusalText(int ippStatus, const QString& message, const QString& printer);

// The Turkish text for a queue that CUPS did not find: the scheduler not answering (asked
// again, at most 5 s), no queue named and no default, or the named queue missing.
QString missingQueueText(const QString& printer);

// Hands the file to CUPS with the media "Custom.<W>x<H>mm" of the paper and no rotation. A
// queue that accepts jobs keeps the job even while it is disabled (paused).
JobResult submitPdfJob(const PdfJob& job);

// Hands the files to CUPS as jobs of their own, in order: a job has one media for all its pages,
// so a document whose pages differ in size goes as one job per run of pages of one size. When
// one is not created, the jobs created before it are cancelled and its error is the result;
// otherwise the result names the first job.
JobResult submitPdfJobs(const std::vector<PdfJob>& jobs);

} // namespace print
