#pragma once
#include "platform/db/backend.h"

#include <QString>
#include <memory>

namespace db {

// A database connection configured by an OLE DB connection string. It opens on demand: a
// stored procedure used on a closed connection opens it first.
class Connection {
  public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setConnectionString(const QString& text);
    QString connectionString() const { return connectionString_; }

    void open();  // throws DbError
    void close(); // does nothing when not connected
    bool isConnected() const { return backend_ != nullptr; }

    int connectionTimeout() const { return connectionTimeout_; }
    void setConnectionTimeout(int seconds) { connectionTimeout_ = seconds; }
    int commandTimeout() const { return commandTimeout_; }
    void setCommandTimeout(int seconds) { commandTimeout_ = seconds; }

    // The open session; opens the connection when it is closed.
    Backend& backend();

    // Parameter refreshes and calls made on this connection (a refresh may be answered from
    // the list that the session keeps).
    quint64 statementCount() const { return statementCount_; }
    void countStatement() { ++statementCount_; }

  private:
    QString connectionString_;
    std::unique_ptr<Backend> backend_;
    int connectionTimeout_ = 15;
    int commandTimeout_ = 30;
    quint64 statementCount_ = 0;
};

} // namespace db
