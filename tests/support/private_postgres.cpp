/*
 * Drives a shell script that starts, stops and fills a PostgreSQL server kept in a temporary
 * folder, and pauses processes with signals. start passes the folder and, after the first start,
 * the remembered port. It reads back the port the script prints and marks the server running. stop
 * runs only while running, so the destructor's call after an explicit stop does nothing.
 * StoppedProcess sends SIGSTOP when built and SIGCONT at most once, from goOn or the destructor.
 */
#include "tests/support/private_postgres.h"

#include "tests/support/business_db.h"

#include <QProcess>

#include <csignal>

namespace {

QString script() {
    return QStringLiteral(PILVONEX_SOURCE_DIR "/scripts/pg_cluster.sh");
}

// Runs scripts/pg_cluster.sh; its output, or false with its error text.
bool runScript(const QStringList& args, QString& output, QString& error) {
    QProcess p;
    p.start("bash", QStringList{script()} + args);
    // A run that outlasts 180 s, crashes or exits non-zero is a failure, and its stderr becomes
    // the error text.
    if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = QString::fromUtf8(p.readAllStandardError());
        // UnknownError means QProcess saw nothing wrong and the script simply exited non-zero, so
        // only a launch failure, crash or timeout gets Qt's description in front.
        if (p.error() != QProcess::UnknownError)
            error.prepend(p.errorString() + ' ');
        return false;
    }
    output = QString::fromUtf8(p.readAllStandardOutput());
    return true;
}

} // namespace

PrivatePostgres::~PrivatePostgres() {
    stop();
}

bool PrivatePostgres::start() {
    QStringList args{"start", dir_.path()};
    // After the first start port_ holds the old port, so a restart reuses it and connection
    // strings made earlier still reach the server.
    if (port_)
        args << QString::number(port_);
    QString output;
    if (!runScript(args, output, error_))
        return false;
    // The script's stdout must be the bare port number; any other text makes toInt give 0, so
    // start returns false with error_ left as it was.
    port_ = output.trimmed().toInt();
    running_ = port_ > 0;
    return running_;
}

void PrivatePostgres::stop() {
    if (!running_)
        return;
    // The stop command's exit code is ignored; running_ is cleared either way.
    QProcess::execute("bash", {script(), "stop", dir_.path()});
    running_ = false;
}

bool PrivatePostgres::loadDemoDatabase() {
    QString output;
    return runScript({"demo", QString::number(port_), PILVONEX_BUILD_DIR}, output, error_);
}

QString PrivatePostgres::connectionString(const QString& database) const {
    return QStringLiteral("Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=127.0.0.1;"
                          "Port=%1;Database=%2;UID=postgres")
        .arg(port_)
        .arg(database);
}

QList<qint64> PrivatePostgres::clientProcesses(const QString& database) const {
    QList<qint64> out;
    // string_agg joins every pid into one comma-separated text, and coalesce turns no rows into
    // '', which the split below turns into an empty list; pg_backend_pid() leaves out this query's
    // own connection.
    const QString list = queryOdbc(
        connectionString(),
        QStringLiteral("SELECT coalesce(string_agg(pid::text, ','), '') FROM pg_stat_activity "
                       "WHERE datname = '%1' AND backend_type = 'client backend' AND pid <> "
                       "pg_backend_pid()")
            .arg(database));
    for (const QString& pid : list.split(u',', Qt::SkipEmptyParts))
        out << pid.toLongLong();
    return out;
}

// A pid of zero or below is stored as 0 and reported as a failure, so kill never receives 0 or a
// negative value, which would signal a whole process group.
StoppedProcess::StoppedProcess(qint64 pid) : pid_(pid > 0 ? pid : 0) {
    if (pid_ == 0)
        ADD_FAILURE() << "no process to stop";
    else
        EXPECT_EQ(kill(pid_t(pid_), SIGSTOP), 0) << pid_;
}

void StoppedProcess::goOn() {
    if (pid_ > 0)
        kill(pid_t(pid_), SIGCONT);
    // Clearing pid_ makes a second goOn, such as the destructor's call, send nothing.
    pid_ = 0;
}
