#include "tests/support/private_postgres.h"

#include <QProcess>

namespace {

QString script() {
    return QStringLiteral(PILVONEX_SOURCE_DIR "/scripts/pg_cluster.sh");
}

} // namespace

PrivatePostgres::~PrivatePostgres() {
    stop();
}

bool PrivatePostgres::start() {
    QStringList args{script(), "start", dir_.path()};
    if (port_)
        args << QString::number(port_);
    QProcess p;
    p.start("bash", args);
    p.waitForFinished(180000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error_ = QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    port_ = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toInt();
    running_ = port_ > 0;
    return running_;
}

void PrivatePostgres::stop() {
    if (!running_)
        return;
    QProcess::execute("bash", {script(), "stop", dir_.path()});
    running_ = false;
}

bool PrivatePostgres::loadDemoDatabase() {
    const QStringList psql{"-X", "-q",        "-v", "ON_ERROR_STOP=1",
                           "-h", "127.0.0.1", "-p", QString::number(port_),
                           "-U", "postgres"};
    const QList<QStringList> steps = {
        psql + QStringList{"-d", "postgres", "-c", "CREATE DATABASE pilvonex"},
        psql + QStringList{"-d", "pilvonex", "-f", PILVONEX_SOURCE_DIR "/db/postgres/schema.sql",
                           "-f", PILVONEX_SOURCE_DIR "/db/postgres/procedures.sql", "-f",
                           PILVONEX_BUILD_DIR "/db/demo_pg.sql"},
    };
    for (const QStringList& args : steps) {
        QProcess p;
        p.start("psql", args);
        if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0) {
            error_ = p.errorString() + ' ' + QString::fromUtf8(p.readAllStandardError());
            return false;
        }
    }
    return true;
}

QString PrivatePostgres::connectionString(const QString& database) const {
    return QStringLiteral("Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=127.0.0.1;"
                          "Port=%1;Database=%2;UID=postgres")
        .arg(port_)
        .arg(database);
}
