#pragma once

namespace db {

class Connection;

// A general query object bound to a connection; only its command time-out is used.
class Query {
  public:
    explicit Query(Connection* connection = nullptr) : connection_(connection) {}
    Connection* connection() const { return connection_; }
    int commandTimeout() const { return commandTimeout_; }
    void setCommandTimeout(int seconds) { commandTimeout_ = seconds; }

  private:
    Connection* connection_;
    int commandTimeout_ = 30;
};

} // namespace db
