/*
 * Keeps a connection string and opens its Backend only when it is needed. The string cannot change
 * while a backend is open. close drops the backend, and the next backend() call reopens it with
 * the current string and connection timeout.
 */
#include "platform/db/connection.h"

namespace db {

Connection::Connection() = default;
Connection::~Connection() = default;

void Connection::setConnectionString(const QString& text) {
    if (backend_)
        throw DbError(QStringLiteral("Bağlantı açıkken bağlantı cümlesi değiştirilemez."));
    connectionString_ = text;
}

void Connection::open() {
    if (backend_)
        return;
    backend_ = openBackend(connectionString_, connectionTimeout_);
}

void Connection::close() {
    backend_.reset();
}

Backend& Connection::backend() {
    open();
    return *backend_;
}

} // namespace db
