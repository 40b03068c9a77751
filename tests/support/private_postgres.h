#pragma once
#include <QList>
#include <QString>
#include <QTemporaryDir>

// A PostgreSQL server of a test's own (scripts/pg_cluster.sh), which the test may stop and start
// again on the same port; its files are removed at the end.
class PrivatePostgres {
  public:
    PrivatePostgres() = default;
    ~PrivatePostgres();
    PrivatePostgres(const PrivatePostgres&) = delete;
    PrivatePostgres& operator=(const PrivatePostgres&) = delete;

    // Starts it (on the port it had before, when it had one); false when there is no
    // PostgreSQL or it did not start (see error()).
    bool start();
    void stop();
    bool isRunning() const { return running_; }
    QString error() const { return error_; }

    // Creates the database "pilvonex" with the business tables, procedures and demo rows of
    // db/postgres (the build's demo_pg.sql); false on an error (see error()).
    bool loadDemoDatabase();

    // OLE DB connection string of a database on it, without a password (the server trusts
    // local connections).
    QString connectionString(const QString& database = QStringLiteral("postgres")) const;
    int port() const { return port_; }
    // The processes serving clients of a database on it (other than the one that asks).
    QList<qint64> clientProcesses(const QString& database) const;
    // The folder of its Unix-domain socket, which psqlODBC takes as the server name.
    QString socketFolder() const { return dir_.path(); }

  private:
    QTemporaryDir dir_;
    int port_ = 0;
    bool running_ = false;
    QString error_;
};

// A process stopped (SIGSTOP) until goOn() or the end of the scope (SIGCONT): a server process
// stopped so looks to its clients like a hung server or a network that drops packets.
class StoppedProcess {
  public:
    explicit StoppedProcess(qint64 pid);
    ~StoppedProcess() { goOn(); }
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;
    void goOn();

  private:
    qint64 pid_;
};
