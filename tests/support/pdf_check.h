#pragma once
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

// What `qpdf --check` reports about a PDF file when it finds errors or warnings; empty for a
// clean file (or when qpdf is not installed).
inline QString qpdfProblems(const QString& path) {
    if (QStandardPaths::findExecutable("qpdf").isEmpty())
        return {};
    QProcess p;
    p.start("qpdf", {"--check", path});
    if (!p.waitForFinished(60000))
        p.kill();
    const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
        !said.contains("WARNING", Qt::CaseInsensitive))
        return {};
    return said.isEmpty() ? QStringLiteral("qpdf --check failed") : said;
}

} // namespace testsupport

// Fails the test when qpdf finds errors or warnings in a PDF file.
#define EXPECT_QPDF_CLEAN(path)                                                                    \
    EXPECT_EQ(testsupport::qpdfProblems(path).toStdString(), "") << (path).toStdString()
