/*
 * Implements Backend over ODBC. OLE DB connection strings are turned into ODBC ones, either for
 * FreeTDS or passed through for MSDASQL. OdbcBackend runs every call on a Session's own CallThread
 * and waits only until a deadline. A Session owns one connection, the dialect chosen from the
 * server's name, the parameter lists read from the catalog and its prepared statements; ensureLive
 * reopens a lost, dead or unanswering connection before use. A call that passes its deadline gets
 * its driver socket shut down, and its session is handed to its thread, so the next call opens a
 * new session.
 */
#include "platform/db/odbc_backend.h"

#include "platform/db/call_thread.h"
#include "platform/db/driver_sockets.h"
#include "platform/db/odbc_dialect.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringList>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>
#include <unordered_map>

namespace db {

// fromWide and wide reinterpret SQLWCHAR buffers as char16_t, which only holds when both are two
// bytes wide.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must use UTF-16");

namespace {

// ---- connection strings ----

bool keyIs(QStringView key, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (key.trimmed().compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The value of the last pair whose key is one of the names (synonyms count as one key).
std::optional<QString> lastValue(const ConnectionString& cs,
                                 std::initializer_list<const char*> names) {
    // Walks the pairs itself rather than using ConnectionString::value, so that a list of synonyms
    // acts as one key. Example: for "Server=a;Data Source=b" with the names Data Source and
    // Server, the result is b.
    std::optional<QString> v;
    for (const auto& [key, value] : cs.pairs())
        if (keyIs(key, names))
            v = value;
    return v;
}

// The connection string's own time-out overrides the caller's. A value that is present but not a
// non-negative integer throws rather than falling back. "Timeout=0" yields 0, which callLimit
// later reads as no limit.
int loginTimeout(const ConnectionString& cs, int connectTimeoutSec) {
    const auto text = lastValue(cs, {"Connect Timeout", "Connection Timeout", "Timeout"});
    if (!text)
        return connectTimeoutSec;
    bool ok = false;
    const int n = text->trimmed().toInt(&ok);
    if (!ok || n < 0)
        throw DbError(QStringLiteral("Bağlantı zaman aşımı geçersiz: %1").arg(*text));
    return n;
}

// FreeTDS does not know the local-server names of the SQL Server clients.
QString freeTdsServer(QString server) {
    // Example: "tcp:.\SQLEXPRESS" loses its prefix, the host before the backslash is ".", and the
    // result is "localhost\SQLEXPRESS".
    server = server.trimmed();
    if (server.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        server = server.mid(4);
    // The host ends at the first backslash (instance) or comma (port); whatever follows is kept
    // unchanged.
    const auto end = server.indexOf(QRegularExpression(QStringLiteral("[\\\\,]")));
    const QString host = end < 0 ? server : server.left(end);
    if (host == u"." || host.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
        server = QStringLiteral("localhost") + (end < 0 ? QString() : server.mid(end));
    return server;
}

// ---- ODBC handles and diagnostics ----

QString fromWide(const SQLWCHAR* text, qsizetype chars) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), chars);
}

const SQLWCHAR* wide(const QString& text) {
    return reinterpret_cast<const SQLWCHAR*>(text.utf16());
}

struct Diagnostic {
    QString state;
    int native = 0;
    QString text;
};

// Reads at most 20 records, starting at record 1 as ODBC numbers them, and stops at the first one
// that fails, which is SQL_NO_DATA after the last record. A null handle yields none.
std::vector<Diagnostic> diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    std::vector<Diagnostic> out;
    if (!handle)
        return out;
    for (SQLSMALLINT i = 1; i <= 20; ++i) {
        SQLWCHAR state[6] = {};
        SQLWCHAR text[1024];
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(type, handle, i, state, &native, text,
                                            SQLSMALLINT(std::size(text)), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        // The reported length may exceed the buffer when the message was truncated. It is clamped
        // to the 1023 characters that are actually there.
        length = std::clamp<SQLSMALLINT>(length, 0, SQLSMALLINT(std::size(text) - 1));
        // A SQLSTATE has five characters; the sixth slot only holds the terminator.
        out.push_back({fromWide(state, 5), int(native), fromWide(text, length).trimmed()});
    }
    return out;
}

QString diagnosticText(const std::vector<Diagnostic>& diags) {
    QStringList parts;
    for (const auto& d : diags)
        parts << QStringLiteral("%1 [%2]").arg(d.text, d.state);
    // Each record becomes "text [state]", joined with "; ". With no records, a fixed text stands
    // in.
    return parts.isEmpty() ? QStringLiteral("sürücü hata bilgisi vermedi") : parts.join(u"; ");
}

// SQLSTATE class 08 covers connection errors. 57P01–57P03 are PostgreSQL's admin shutdown, crash
// shutdown and cannot-connect-now.
bool connectionLost(const std::vector<Diagnostic>& diags) {
    for (const auto& d : diags)
        if (d.state.startsWith(u"08") || d.state == u"57P01" || d.state == u"57P02" ||
            d.state == u"57P03")
            return true;
    return false;
}

// HYT00 and HYT01 are ODBC's time-out states, and 57014 is PostgreSQL's cancelled query.
bool timedOut(const std::vector<Diagnostic>& diags) {
    for (const auto& d : diags)
        if (d.state == u"HYT00" || d.state == u"HYT01" || d.state == u"57014")
            return true;
    return false;
}

// A move-only owner of one ODBC handle, freed with its own handle type on reset or destruction. A
// failed allocation leaves it null, which operator bool reports.
class Handle {
  public:
    Handle() = default;
    Handle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(type, parent, &h_)))
            h_ = SQL_NULL_HANDLE;
    }
    ~Handle() { reset(); }
    // The source is left null so that only one owner frees the handle.
    Handle(Handle&& o) noexcept : type_(o.type_), h_(std::exchange(o.h_, nullptr)) {}
    Handle& operator=(Handle&& o) noexcept {
        // The handle held before is freed first.
        reset();
        type_ = o.type_;
        h_ = std::exchange(o.h_, nullptr);
        return *this;
    }
    void reset() {
        if (h_)
            SQLFreeHandle(type_, h_);
        h_ = SQL_NULL_HANDLE;
    }
    SQLHANDLE get() const { return h_; }
    SQLSMALLINT type() const { return type_; }
    explicit operator bool() const { return h_ != SQL_NULL_HANDLE; }

  private:
    SQLSMALLINT type_ = 0;
    SQLHANDLE h_ = SQL_NULL_HANDLE;
};

// The value of one key of an ODBC connection string (braced or not).
QString odbcValue(const QString& odbc, QStringView key) {
    // Parses "key=value;" pairs. A braced value runs to "};", and a later pair with the same key
    // overwrites an earlier one. Example: in "Driver={X};PWD={a;b};" the key PWD gives "a;b",
    // because the ';' inside the braces does not end the value.
    qsizetype i = 0;
    QString found;
    while (i < odbc.size()) {
        const auto eq = odbc.indexOf(u'=', i);
        if (eq < 0)
            break;
        const QString k = odbc.mid(i, eq - i).trimmed();
        qsizetype end;
        QString v;
        if (eq + 1 < odbc.size() && odbc[eq + 1] == u'{') {
            end = odbc.indexOf(QStringLiteral("};"), eq + 1);
            if (end < 0)
                end = odbc.size() - (odbc.endsWith(u'}') ? 1 : 0);
            v = odbc.mid(eq + 2, end - eq - 2);
            // Puts end on the ';' after the brace, so the next key starts past it.
            end += 1;
        } else {
            end = odbc.indexOf(u';', eq);
            if (end < 0)
                end = odbc.size();
            v = odbc.mid(eq + 1, end - eq - 1);
        }
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            found = v.trimmed();
        i = end + 1;
    }
    return found;
}

// Used as the time-out for parameter-list reads, and for the probe made before them.
constexpr int kCatalogTimeoutSec = 30;

// Prepared calls kept per session; more distinct call texts start the collection afresh.
constexpr size_t kMaxPreparedStatements = 64;

// A call that failed because the procedure's parameters changed on the server.
struct ParameterMismatch {};

// Example: " dbo.GetX" and "DBO.GETX" share one procs_ entry.
QString procedureKey(const QString& procName) {
    return procName.trimmed().toUpper();
}

using Limit = CallThread::Limit;

// How long the backend waits for driver calls whose time-out is `seconds` (0: no limit).
Limit callLimit(int seconds) {
    // Otherwise the deadline is the driver's own time-out plus kDriverGraceSec, so the driver can
    // normally report its time-out before the backend gives up. Example: 30 seconds gives 30 +
    // kDriverGraceSec.
    if (seconds <= 0)
        return CallThread::kNoLimit;
    return std::chrono::seconds(seconds) + std::chrono::seconds(kDriverGraceSec);
}

QString connectFailedText(const QString& why) {
    return QStringLiteral("Veri tabanına bağlanılamadı: %1").arg(why);
}

QString reconnectFailedText(const QString& why) {
    return QStringLiteral("Veri tabanı bağlantısı koptu, yeniden kurulamadı: %1").arg(why);
}

QString connectTimeoutText() {
    return connectFailedText(QStringLiteral("bağlantı zaman aşımına uğradı."));
}

// The driver manager's environment, shared by the sessions of a backend and freed after them.
using Environment = std::shared_ptr<const Handle>;

// One ODBC connection and what is kept for it. Its driver calls are made on its own thread
// (thread()), which sets the deadline of each step; the backend reads what is kept only between
// calls.
class Session {
  public:
    // No connection is made here. The first connect, or ensureLive on a session not yet connected,
    // opens one.
    Session(Environment env, const OdbcTarget& target, const QString& secret)
        : env_(std::move(env)), target_(target), secret_(secret) {}
    ~Session() { disconnect(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    CallThread& thread() { return thread_; }
    DriverSockets& sockets() { return sockets_; }

    // The parameter list read in this session, when the session has not been lost.
    const odbc::Procedure* keptProcedure(const QString& procName) const {
        if (!connected_ || lost_)
            return nullptr;
        const auto it = procs_.find(procedureKey(procName));
        return it == procs_.end() ? nullptr : &it->second;
    }

    // The list read once is kept for the session; a new session reads it again.
    std::vector<ParamInfo> procedureParameters(const QString& procName) {
        // A catalog read always probes first (or reconnects), since it must not run on a dead
        // connection.
        ensureLive(true, kCatalogTimeoutSec, procName);
        return refresh(procName).params;
    }

    ResultData execute(const QString& procName, const std::vector<BoundParam>& params,
                       int commandTimeoutSec) {
        const QString key = procedureKey(procName);
        // The probe is forced only when no list is kept, because only then is the catalog read.
        ensureLive(!procs_.contains(key), commandTimeoutSec, procName);
        // Looked up only after ensureLive, because a reconnect empties procs_.
        auto it = procs_.find(key); // a new session has none
        if (it == procs_.end())
            return call(refresh(procName), procName, params, commandTimeoutSec, false);
        try {
            // With a kept list, a mismatch throws ParameterMismatch, which is caught below. The
            // second call passes false, so the retry happens at most once.
            return call(it->second, procName, params, commandTimeoutSec, true);
        } catch (const ParameterMismatch&) {
            // The procedure changed on the server since its list was read: read it again and
            // call once more.
            ensureLive(true, commandTimeoutSec, procName);
            return call(refresh(procName), procName, params, commandTimeoutSec, false);
        }
    }

    // Connects; the deadline of the login is its time-out, passing with `timeoutText`.
    void connect(const QString& timeoutText) {
        // The deadline is set before any driver call, so the login falls under it; a login
        // time-out of 0 means no limit.
        thread_.limit(callLimit(target_.loginTimeoutSec), timeoutText);
        dbc_ = Handle(SQL_HANDLE_DBC, env_->get());
        if (!dbc_)
            throw DbError(QStringLiteral("ODBC bağlantısı oluşturulamadı."));
        // Only positive time-outs are passed, so 0 leaves the driver's default in place.
        if (target_.loginTimeoutSec > 0)
            SQLSetConnectAttrW(dbc_.get(), SQL_ATTR_LOGIN_TIMEOUT,
                               reinterpret_cast<SQLPOINTER>(SQLULEN(target_.loginTimeoutSec)), 0);
        // connecting must run before SQLDriverConnectW so that the snapshot excludes the socket
        // the connect opens; connected picks that socket afterwards.
        sockets_.connecting();
        const SQLRETURN rc = SQLDriverConnectW(
            dbc_.get(), nullptr, const_cast<SQLWCHAR*>(wide(target_.connectionString)), SQL_NTS,
            nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            // The diagnostics live on dbc_, so they are read, with the password scrubbed out,
            // before the handle is reset.
            sockets_.disconnected();
            const QString text = scrub(diagnosticText(diagnostics(SQL_HANDLE_DBC, dbc_.get())));
            dbc_.reset();
            throw DbError(connectFailedText(text));
        }
        sockets_.connected();
        connected_ = true;
        lost_ = false;
        // Starts the idle timer, so calls made within kIdleProbeMs need no probe.
        used();

        SQLWCHAR name[128] = {};
        SQLSMALLINT bytes = 0;
        // The buffer size is given in bytes. The byte count returned is halved into characters and
        // clamped to the buffer. A failed call leaves the name empty, which ends in the
        // unsupported branch below.
        SQLGetInfoW(dbc_.get(), SQL_DBMS_NAME, name, sizeof(name), &bytes);
        const QString dbms = fromWide(name, std::clamp<SQLSMALLINT>(bytes / 2, 0, 127));
        // Any server name that contains "SQL Server", or that starts with "PostgreSQL", picks a
        // dialect. Any other name disconnects and throws.
        if (dbms.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive))
            dialect_ = odbc::makeSqlServerDialect();
        else if (dbms.startsWith(QLatin1String("PostgreSQL"), Qt::CaseInsensitive))
            dialect_ = odbc::makePostgresDialect();
        else {
            disconnect();
            throw DbError(QStringLiteral("Desteklenmeyen veri tabanı sunucusu: %1").arg(dbms));
        }
    }

    void disconnect() {
        prepared_.clear(); // statements go before their session
        // SQLDisconnect runs only on a live connection. dbc_ is reset in every case, including
        // after a failed connect.
        if (connected_)
            SQLDisconnect(dbc_.get());
        connected_ = false;
        dbc_.reset();
        sockets_.disconnected();
        procs_.clear(); // a new session reads the parameter lists again
    }

  private:
    // Throws ParameterMismatch instead of DbError for a parameter mismatch when `mayRetry`.
    ResultData call(const odbc::Procedure& proc, const QString& procName,
                    const std::vector<BoundParam>& params, int commandTimeoutSec, bool mayRetry) {
        const QString what = QStringLiteral("Saklı yordam çalıştırılamadı (%1)").arg(procName);
        // A parameter that the kept list lacks: the procedure changed since it was read.
        const auto declared = [&](const BoundParam& p) {
            return std::any_of(proc.params.begin(), proc.params.end(), [&](const ParamInfo& d) {
                return d.name.compare(p.info.name, Qt::CaseInsensitive) == 0;
            });
        };
        // Only when a kept list is used: an argument whose name is missing from it throws
        // ParameterMismatch before anything is sent. Names are compared case-insensitively.
        if (mayRetry && !std::all_of(params.begin(), params.end(), declared))
            throw ParameterMismatch{};
        // The statement's SQL text also serves as the key of prepared_.
        const odbc::CallStatement call = dialect_->callStatement(proc, params);
        // Set before preparing, so both the prepare and the execute fall under the command's
        // deadline.
        thread_.limit(callLimit(commandTimeoutSec), commandTimeoutText(procName));
        // A failure of the call that says the procedure no longer fits the parameters.
        const auto mismatch = [&](SQLRETURN rc, const Handle& h) {
            // A call counts as mismatched only when it failed, a retry is still allowed, and the
            // dialect recognises one of the diagnostics. SQL_NO_DATA is not a failure.
            if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA || !mayRetry)
                return false;
            const auto diags = diagnostics(h.type(), h.get());
            return std::any_of(diags.begin(), diags.end(), [&](const Diagnostic& d) {
                return dialect_->parameterMismatch(d.state, d.native);
            });
        };

        Handle direct;
        Handle* prepared = nullptr;
        if (dialect_->preparesCalls()) {
            // Kept statements are prepared without a time-out, so the command's time-out is set on
            // each use. std::max with 0 keeps a negative time-out from turning into a huge
            // unsigned value.
            prepared = &preparedStatement(call.sql, what, procName, mismatch);
            SQLSetStmtAttrW(prepared->get(), SQL_ATTR_QUERY_TIMEOUT,
                            reinterpret_cast<SQLPOINTER>(SQLULEN(std::max(commandTimeoutSec, 0))),
                            0);
        } else {
            // For dialects that do not prepare, each call gets a new statement, freed when direct
            // goes out of scope.
            direct = statement(commandTimeoutSec, what);
        }
        Handle& stmt = prepared ? *prepared : direct;
        // The cursor and the bindings of a kept statement go when the call is done.
        const auto release = qScopeGuard([&] {
            if (prepared) {
                SQLFreeStmt(prepared->get(), SQL_CLOSE);
                SQLFreeStmt(prepared->get(), SQL_RESET_PARAMS);
            }
        });
        // The texts stay in place until the statement has run.
        BoundTexts bound(call.values.size());
        bindParameters(stmt, call, bound, what);
        SQLRETURN rc =
            prepared ? SQLExecute(stmt.get())
                     : SQLExecDirectW(stmt.get(), const_cast<SQLWCHAR*>(wide(call.sql)), SQL_NTS);
        // On a mismatch, the kept statement is erased, which frees its handle. prepared is cleared
        // first so that the guard does not touch the freed handle.
        if (mismatch(rc, stmt)) {
            if (prepared) {
                prepared = nullptr; // nothing left to release
                prepared_.erase(call.sql);
            }
            throw ParameterMismatch{};
        }
        // SQL_NO_DATA from the execute is not an error; skipToResultSet then looks for columns as
        // usual.
        if (rc != SQL_NO_DATA)
            check(rc, stmt, what, procName);

        ResultData result;
        // Only the first result set is read; any later ones are closed along with the cursor.
        if (const SQLSMALLINT columns = skipToResultSet(stmt, what, procName); columns > 0) {
            const std::vector<SQLSMALLINT> sqlTypes =
                describeColumns(stmt, columns, result, what, procName);
            fetchRows(stmt, sqlTypes, result, what, procName);
        }
        used();
        return result;
    }

    // The call's parameter texts and lengths, which must stay in place until it has run.
    struct BoundTexts {
        // Both vectors are sized once and never resized, so the pointers handed to
        // SQLBindParameter stay valid.
        explicit BoundTexts(size_t n) : texts(n), lengths(n) {}
        std::vector<QString> texts;
        std::vector<SQLLEN> lengths;
    };

    // Binds each value of the call as a text, NULL where it has none.
    void bindParameters(const Handle& stmt, const odbc::CallStatement& call, BoundTexts& bound,
                        const QString& what) {
        for (size_t i = 0; i < call.values.size(); ++i) {
            // The column size is kept at least 1, also for NULL and for empty text.
            SQLULEN chars = 1;
            SQLPOINTER data = nullptr;
            if (call.values[i]) {
                bound.texts[i] = *call.values[i];
                chars = std::max<SQLULEN>(SQLULEN(bound.texts[i].size()), 1);
                // A length in bytes, not characters: "abc" is 3 characters and 6 bytes.
                bound.lengths[i] = SQLLEN(bound.texts[i].size() * sizeof(SQLWCHAR));
                // Points into bound.texts[i], which is not changed again before the statement
                // runs.
                data = bound.texts[i].data();
            } else {
                bound.lengths[i] = SQL_NULL_DATA;
            }
            // Example: a value of 4001 characters binds as SQL_WLONGVARCHAR, and one of 4000 as
            // SQL_WVARCHAR.
            const SQLSMALLINT sqlType = chars > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
            const SQLRETURN rc =
                SQLBindParameter(stmt.get(), SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                                 sqlType, chars, 0, data, bound.lengths[i], &bound.lengths[i]);
            check(rc, stmt, what);
        }
    }

    // Row counts of the procedure's own statements come before its result set: the number of
    // its columns, 0 when there is none.
    SQLSMALLINT skipToResultSet(const Handle& stmt, const QString& what, const QString& procName) {
        SQLSMALLINT columns = 0;
        while (true) {
            // Example: a procedure that runs an INSERT and then a SELECT of 3 columns. The first
            // result is a row count with 0 columns, SQLMoreResults moves on, and 3 is returned.
            check(SQLNumResultCols(stmt.get(), &columns), stmt, what, procName);
            if (columns > 0)
                return columns;
            const SQLRETURN rc = SQLMoreResults(stmt.get());
            if (rc == SQL_NO_DATA)
                return 0;
            check(rc, stmt, what, procName);
        }
    }

    // The result set's columns into `result`; their ODBC types, column by column.
    std::vector<SQLSMALLINT> describeColumns(const Handle& stmt, SQLSMALLINT columns,
                                             ResultData& result, const QString& what,
                                             const QString& procName) {
        // fetchRows needs the ODBC types to choose between byte and text reading. result.columns
        // is filled in the same column order.
        std::vector<SQLSMALLINT> sqlTypes(static_cast<size_t>(columns));
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
            SQLWCHAR name[256];
            SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            check(SQLDescribeColW(stmt.get(), c, name, SQLSMALLINT(std::size(name)), &nameLength,
                                  &type, &size, &digits, &nullable),
                  stmt, what, procName);
            SQLWCHAR typeName[128] = {};
            SQLSMALLINT typeNameBytes = 0;
            // The return code is not checked. typeName starts zeroed, so a failure gives an empty
            // type name. The byte count is halved and clamped like the server name in connect.
            SQLColAttributeW(stmt.get(), c, SQL_DESC_TYPE_NAME, typeName, sizeof(typeName),
                             &typeNameBytes, nullptr);
            ColumnInfo col;
            // Names longer than the buffer keep their first 255 characters.
            col.name = fromWide(name, std::clamp<SQLSMALLINT>(nameLength, 0, 255));
            col.type = dialect_->columnType(
                type, fromWide(typeName, std::clamp<SQLSMALLINT>(typeNameBytes / 2, 0, 127)));
            // Only text and decimal columns record a size. A size of 0, or of 1,000,000 and more,
            // is recorded as 0.
            if (col.type == DataType::Text || col.type == DataType::Decimal)
                col.size = size > 0 && size < 1'000'000 ? int(size) : 0;
            sqlTypes[size_t(c - 1)] = type;
            result.columns.push_back(std::move(col));
        }
        return sqlTypes;
    }

    // Every row of the result set into `result`.
    void fetchRows(const Handle& stmt, const std::vector<SQLSMALLINT>& sqlTypes, ResultData& result,
                   const QString& what, const QString& procName) {
        const size_t columns = sqlTypes.size();
        SQLRETURN rc;
        // Values are read with SQLGetData column by column in ascending order, which ODBC requires
        // by default.
        while ((rc = SQLFetch(stmt.get())) != SQL_NO_DATA) {
            check(rc, stmt, what, procName);
            Row row(columns);
            for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
                const ColumnInfo& col = result.columns[c - 1];
                const SQLSMALLINT t = sqlTypes[c - 1];
                // Binary types are read as bytes; every other type is read as UTF-16 text and
                // converted through odbc::valueFromText by the column's type. A NULL leaves the
                // cell an invalid QVariant, which sendValue reports as null.
                if (t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY) {
                    if (auto bytes = binaryData(stmt, c, what, procName))
                        row[c - 1] = QVariant(*bytes);
                } else if (auto text = textData(stmt, c, what, procName)) {
                    row[c - 1] = odbc::valueFromText(*text, col.type, col.name);
                }
            }
            result.rows.push_back(std::move(row));
        }
    }

    // The session's prepared statement of a call text: the server parses and plans it once.
    template <typename Mismatch>
    Handle& preparedStatement(const QString& sql, const QString& what, const QString& procName,
                              const Mismatch& mismatch) {
        // The returned reference stays valid until the entry is erased or prepared_ is cleared.
        if (auto it = prepared_.find(sql); it != prepared_.end())
            return it->second;
        // Reaching the limit drops the whole cache rather than one entry. Example: the 65th
        // distinct call text frees all 64 kept statements and then becomes the only one.
        if (prepared_.size() >= kMaxPreparedStatements)
            prepared_.clear();
        // Prepared without a time-out; call sets one on each use.
        Handle stmt = statement(0, what);
        const SQLRETURN rc = SQLPrepareW(stmt.get(), const_cast<SQLWCHAR*>(wide(sql)), SQL_NTS);
        // A prepare that fails with a mismatch throws before anything is cached, and stmt is freed
        // during unwinding.
        if (mismatch(rc, stmt))
            throw ParameterMismatch{};
        check(rc, stmt, what, procName);
        return prepared_.emplace(sql, std::move(stmt)).first->second;
    }

    // Before the session is used for a call with the time-out `timeoutSec`: one lost before, one
    // that the driver knows to be dead, and one that does not answer a probe (after an idle
    // spell, and before every catalog call, in which psqlODBC crashes on a dead session) is
    // opened again. A probe that does not answer within the call's deadline gives up the session.
    void ensureLive(bool catalogCall, int timeoutSec, const QString& procName) {
        // Returns at once only when the connection is connected, not lost and not reported dead,
        // and either a non-catalog call comes within kIdleProbeMs or the probe answers. Example: a
        // call after a long idle spell probes, and if SELECT 1 fails, the session disconnects and
        // connects again.
        if (connected_ && !lost_ && !driverSaysDead() &&
            ((!catalogCall && !idle_.hasExpired(kIdleProbeMs)) || probe(timeoutSec, procName)))
            return;
        disconnect();
        try {
            // A failed reconnect marks the session lost. keptProcedure then returns nothing, and
            // the next ensureLive tries again.
            connect(reconnectFailedText(connectTimeoutText()));
        } catch (const DbError& e) {
            lost_ = true;
            throw DbError(reconnectFailedText(e.text()));
        }
    }

    bool driverSaysDead() const {
        // If the attribute cannot be read, the connection counts as alive and the probe decides.
        SQLUINTEGER dead = SQL_CD_FALSE;
        const SQLRETURN rc =
            SQLGetConnectAttrW(dbc_.get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
        return SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE;
    }

    // A statement that every server answers at once; false when the session is dead.
    bool probe(int timeoutSec, const QString& procName) {
        // The probe runs under the call's own deadline. If SELECT 1 hangs past it, onSession gives
        // the session up.
        thread_.limit(callLimit(timeoutSec), commandTimeoutText(procName));
        Handle stmt(SQL_HANDLE_STMT, dbc_.get());
        if (!stmt)
            return false;
        if (timeoutSec > 0)
            SQLSetStmtAttrW(stmt.get(), SQL_ATTR_QUERY_TIMEOUT,
                            reinterpret_cast<SQLPOINTER>(SQLULEN(timeoutSec)), 0);
        // The SELECT's row is never fetched; stmt frees it on return.
        static const QString select = QStringLiteral("SELECT 1");
        if (!SQL_SUCCEEDED(
                SQLExecDirectW(stmt.get(), const_cast<SQLWCHAR*>(wide(select)), SQL_NTS)))
            return false;
        used();
        return true;
    }

    void used() { idle_.start(); }

    Handle statement(int timeoutSec, const QString& what) {
        Handle stmt(SQL_HANDLE_STMT, dbc_.get());
        if (!stmt) {
            const auto diags = diagnostics(SQL_HANDLE_DBC, dbc_.get());
            // lost_ is only ever set here; connect is what clears it.
            lost_ = lost_ || connectionLost(diags);
            throw DbError(what + QStringLiteral(": ") + scrub(diagnosticText(diags)));
        }
        if (timeoutSec > 0)
            SQLSetStmtAttrW(stmt.get(), SQL_ATTR_QUERY_TIMEOUT,
                            reinterpret_cast<SQLPOINTER>(SQLULEN(timeoutSec)), 0);
        return stmt;
    }

    void check(SQLRETURN rc, const Handle& h, const QString& what,
               const QString& procName = QString()) {
        if (SQL_SUCCEEDED(rc))
            return;
        const auto diags = diagnostics(h.type(), h.get());
        const QString text = scrub(diagnosticText(diags));
        // Lost connections are checked first, so they set lost_ even when the state also signals a
        // time-out.
        if (connectionLost(diags)) {
            lost_ = true;
            throw DbError(QStringLiteral("Veri tabanı bağlantısı koptu (%1): %2")
                              .arg(procName.isEmpty() ? what : procName, text));
        }
        // The deadline's text is used only when procName is given; bindParameters passes none and
        // gets the generic text.
        if (timedOut(diags) && !procName.isEmpty())
            throw DbError(commandTimeoutText(procName));
        throw DbError(what + QStringLiteral(": ") + text);
    }

    // A long value arrives in pieces (SQLSTATE 01004 until the last one).
    std::optional<QString> textData(const Handle& stmt, SQLUSMALLINT column, const QString& what,
                                    const QString& procName) {
        SQLWCHAR buffer[2048];
        // A capacity in bytes: 2048 wide characters make 4096 bytes.
        constexpr SQLLEN capacity = SQLLEN(sizeof(buffer));
        QString out;
        while (true) {
            SQLLEN indicator = 0;
            const SQLRETURN rc =
                SQLGetData(stmt.get(), column, SQL_C_WCHAR, buffer, capacity, &indicator);
            if (rc == SQL_NO_DATA)
                break;
            check(rc, stmt, what, procName);
            if (indicator == SQL_NULL_DATA)
                return std::nullopt;
            // The indicator is the number of bytes still to come. A piece fills the buffer except
            // for the terminator. Example: a 5000-byte value gives 4094 bytes (2047 characters)
            // first, then the indicator is 906, which gives 453 characters, 2500 characters in
            // all.
            const bool piece = indicator == SQL_NO_TOTAL || indicator >= capacity;
            const SQLLEN bytes = piece ? capacity - SQLLEN(sizeof(SQLWCHAR)) : indicator;
            out += fromWide(buffer, bytes / SQLLEN(sizeof(SQLWCHAR)));
            if (!piece)
                break;
        }
        return out;
    }

    std::optional<QByteArray> binaryData(const Handle& stmt, SQLUSMALLINT column,
                                         const QString& what, const QString& procName) {
        char buffer[4096];
        QByteArray out;
        while (true) {
            SQLLEN indicator = 0;
            const SQLRETURN rc = SQLGetData(stmt.get(), column, SQL_C_BINARY, buffer,
                                            SQLLEN(sizeof(buffer)), &indicator);
            if (rc == SQL_NO_DATA)
                break;
            check(rc, stmt, what, procName);
            if (indicator == SQL_NULL_DATA)
                return std::nullopt;
            // Binary data has no terminator. A piece is the whole buffer, and an indicator equal
            // to the buffer size means the final piece fills it exactly.
            const bool piece = indicator == SQL_NO_TOTAL || indicator > SQLLEN(sizeof(buffer));
            out.append(buffer, piece ? qsizetype(sizeof(buffer)) : qsizetype(indicator));
            if (!piece)
                break;
        }
        return out;
    }

    // Reads the procedure's parameters from the catalog and keeps them for its calls.
    const odbc::Procedure& refresh(const QString& procName) {
        // The dialect turns the parsed name into the schema and name to search the catalog for.
        const odbc::ProcedureName name = odbc::parseProcedureName(procName);
        const QString what = QStringLiteral("Parametre listesi okunamadı (%1)").arg(procName);
        const odbc::ProcedureName query = dialect_->catalogQuery(name);
        thread_.limit(callLimit(kCatalogTimeoutSec), commandTimeoutText(procName));
        Handle stmt = statement(kCatalogTimeoutSec, what);
        // No catalog is given. An empty schema is passed as null, so the driver does not filter by
        // schema.
        const SQLRETURN rc = SQLProcedureColumnsW(
            stmt.get(), nullptr, 0,
            query.schema.isEmpty() ? nullptr : const_cast<SQLWCHAR*>(wide(query.schema)),
            query.schema.isEmpty() ? 0 : SQL_NTS, const_cast<SQLWCHAR*>(wide(query.name)), SQL_NTS,
            nullptr, 0);
        check(rc, stmt, what, procName);

        std::vector<odbc::CatalogRow> rows;
        SQLRETURN frc;
        while ((frc = SQLFetch(stmt.get())) != SQL_NO_DATA) {
            check(frc, stmt, what, procName);
            // Columns 2 to 8 of the SQLProcedureColumns result are read in ascending order. NULLs
            // become empty text, and the numeric ones then become 0 through toInt.
            auto text = [&](SQLUSMALLINT c) {
                return textData(stmt, c, what, procName).value_or(QString());
            };
            odbc::CatalogRow row;
            row.schema = text(2);
            row.procedure = text(3);
            row.column = text(4);
            row.columnType = text(5).toInt();
            row.dataType = text(6).toInt();
            row.typeName = text(7);
            row.columnSize = text(8).toInt();
            rows.push_back(std::move(row));
        }
        used();
        auto proc = dialect_->procedureFromCatalog(name, rows);
        // When the dialect finds no match, any list kept from before is dropped too, so it is not
        // reused.
        if (!proc) {
            procs_.erase(procedureKey(procName));
            throw DbError(QStringLiteral("Saklı yordam bulunamadı: %1").arg(procName));
        }
        // The reference returned points into procs_ and stays valid until disconnect clears the
        // map.
        return procs_[procedureKey(procName)] = std::move(*proc);
    }

    // Drivers do not put the password into their messages; this makes sure of it.
    QString scrub(QString text) const {
        // Passwords of 0 to 2 characters are left in; replacing them would blank out ordinary
        // letters of the message.
        if (secret_.size() >= 3)
            text.replace(secret_, QStringLiteral("***"));
        return text;
    }

    const Environment env_;
    const OdbcTarget target_;
    const QString secret_;
    CallThread thread_;
    DriverSockets sockets_;
    Handle dbc_;
    bool connected_ = false;
    bool lost_ = false;
    QElapsedTimer idle_; // since the server last answered
    std::unique_ptr<odbc::Dialect> dialect_;
    std::unordered_map<QString, odbc::Procedure> procs_; // by procedureKey, for this session
    std::unordered_map<QString, Handle> prepared_;       // by call text, for this session
};

// The backend waits for its session's calls until their deadlines. A session whose call passes
// its deadline is given up: the call's error is the deadline's text, the session's socket is
// shut down to end the driver's wait, the session's thread frees its handles once the driver
// returns, and the next call opens a new session.
class OdbcBackend : public Backend {
  public:
    // The password is taken from PWD, or else from Password, so that scrub can remove it. The
    // environment is set to ODBC 3 before any connection, and the constructor connects at once, so
    // it throws when the target cannot be reached.
    explicit OdbcBackend(const OdbcTarget& target) : target_(target) {
        secret_ = odbcValue(target_.connectionString, u"PWD");
        if (secret_.isEmpty())
            secret_ = odbcValue(target_.connectionString, u"Password");
        auto env = std::make_shared<Handle>(SQL_HANDLE_ENV, nullptr);
        if (!*env)
            throw DbError(QStringLiteral("ODBC ortamı oluşturulamadı."));
        SQLSetEnvAttr(env->get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                      0);
        env_ = std::move(env);
        // The first connect runs under the login deadline. A failure leaves the constructor as a
        // DbError.
        onSession(callLimit(target_.loginTimeoutSec), connectTimeoutText(), [](Session& s) {
            s.connect(connectTimeoutText());
            return true;
        });
    }

    ~OdbcBackend() override {
        if (!session_)
            return;
        // The session's thread disconnects, waiting only kDriverGraceSec. A session given up there
        // is left to its thread.
        try {
            onSession(std::chrono::seconds(kDriverGraceSec), QString(), [](Session& s) {
                s.disconnect();
                return true;
            });
        } catch (const DbError&) {
            // given up: its thread disconnects once the driver returns
        }
    }

    std::vector<ParamInfo> procedureParameters(const QString& procName, bool fresh) override {
        // Unless fresh is asked for, a list kept by a live session is returned without running
        // anything on the session's thread.
        if (!fresh && session_)
            if (const odbc::Procedure* kept = session_->keptProcedure(procName))
                return kept->params;
        return onSession(callLimit(kCatalogTimeoutSec), commandTimeoutText(procName),
                         [procName](Session& s) { return s.procedureParameters(procName); });
    }

    ResultData execute(const QString& procName, const std::vector<BoundParam>& params,
                       int commandTimeoutSec) override {
        // The lambda captures everything by value, so a session that is given up can finish the
        // call alone.
        return onSession(callLimit(commandTimeoutSec), commandTimeoutText(procName),
                         [procName, params, commandTimeoutSec](Session& s) {
                             return s.execute(procName, params, commandTimeoutSec);
                         });
    }

  private:
    // Runs the work on the session's thread (a new session when there is none) and waits for it
    // until its deadline. The work holds copies of what it uses: a session given up finishes it
    // alone.
    template <typename Work, typename Result = std::invoke_result_t<Work, Session&>>
    Result onSession(Limit limit, const QString& timeoutText, Work work) {
        // Shared between the caller and the session's thread. It holds either the work's value or
        // the exception that the work threw.
        struct Outcome {
            std::optional<Result> value;
            std::exception_ptr error;
        };
        // After a session has been given up, a new one is made here. Its work connects it through
        // ensureLive, or through connect in the constructor.
        if (!session_)
            session_ = std::make_shared<Session>(env_, target_, secret_);
        auto outcome = std::make_shared<Outcome>();
        // run returns false when the deadline passes before the work has finished.
        const bool finished = session_->thread().run(
            [outcome, session = session_, work = std::move(work)] {
                try {
                    outcome->value.emplace(work(*session));
                } catch (...) {
                    outcome->error = std::current_exception();
                }
            },
            limit, timeoutText);
        if (!finished) {
            // The text is read before session_ is moved away below.
            const QString text = session_->thread().timeoutText();
            session_->sockets().shutDown();
            CallThread& thread = session_->thread();
            // session_ is empty afterwards, so the next call creates a new session.
            thread.leave(std::move(session_)); // freed there once the driver returns
            throw DbError(text);
        }
        // Errors of the work, DbError included, are rethrown on the calling thread.
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        return std::move(*outcome->value);
    }

    const OdbcTarget target_;
    QString secret_;
    Environment env_;
    std::shared_ptr<Session> session_;
};

} // namespace

// Matches SQLOLEDB and SQLOLEDB.1 exactly, and any provider starting with SQLNCLI or MSOLEDBSQL,
// whatever its version suffix.
bool isSqlServerProvider(QStringView provider) {
    const QStringView p = provider.trimmed();
    return p.compare(QLatin1String("SQLOLEDB"), Qt::CaseInsensitive) == 0 ||
           p.compare(QLatin1String("SQLOLEDB.1"), Qt::CaseInsensitive) == 0 ||
           p.startsWith(QLatin1String("SQLNCLI"), Qt::CaseInsensitive) ||
           p.startsWith(QLatin1String("MSOLEDBSQL"), Qt::CaseInsensitive);
}

bool isOdbcProvider(QStringView provider) {
    const QStringView p = provider.trimmed();
    return p.compare(QLatin1String("MSDASQL"), Qt::CaseInsensitive) == 0 ||
           p.compare(QLatin1String("MSDASQL.1"), Qt::CaseInsensitive) == 0;
}

// The key must be non-empty after trimming and free of '=', ';' and braces; the value is trimmed.
// Example: "a;b" becomes "Key={a;b};". A value holding "};" cannot be braced, so it throws.
QString odbcPair(const QString& key, const QString& value) {
    const QString k = key.trimmed();
    if (k.isEmpty() || k.contains(u'=') || k.contains(u';') || k.contains(u'{') || k.contains(u'}'))
        throw DbError(QStringLiteral("ODBC bağlantı anahtarı geçersiz: %1").arg(k));
    const QString v = value.trimmed();
    if (v.contains(QLatin1String("};")))
        throw DbError(QStringLiteral("Bağlantı cümlesindeki '%1' değeri \"};\" içeriyor; ODBC "
                                     "sürücüsüne aktarılamaz.")
                          .arg(k));
    if (v.startsWith(u'{') && v.endsWith(u'}'))
        return k + u'=' + v + u';'; // already braced, as in "Driver={PostgreSQL Unicode}"
    // A value that starts with '{' but does not end with '}' is braced as well. Example: "{abc"
    // becomes "Key={{abc};".
    if (v.contains(u';') || v.startsWith(u'{'))
        return k + QStringLiteral("={") + v + QStringLiteral("};");
    return k + u'=' + v + u';';
}

OdbcTarget sqlServerOdbcTarget(const ConnectionString& cs, int connectTimeoutSec) {
    OdbcTarget t;
    t.loginTimeoutSec = loginTimeout(cs, connectTimeoutSec);
    // Network Address wins over the Data Source synonyms; an empty value falls through to them.
    auto server = lastValue(cs, {"Network Address"});
    if (!server || server->trimmed().isEmpty())
        server = lastValue(cs, {"Data Source", "Server", "Address", "Addr"});
    if (!server || server->trimmed().isEmpty())
        throw DbError(QStringLiteral("Bağlantı cümlesinde veri kaynağı (Data Source) yok."));

    QString s = QStringLiteral("Driver=FreeTDS;") +
                odbcPair(QStringLiteral("Server"), freeTdsServer(*server));
    if (auto db = lastValue(cs, {"Initial Catalog", "Database"}))
        s += odbcPair(QStringLiteral("Database"), *db);
    const auto integrated = lastValue(cs, {"Integrated Security", "Trusted_Connection"});
    // keyIs is reused on the value. "SSPI", "true" and "yes" match in any case; "false" or no
    // value at all sends UID and PWD instead.
    const bool trusted = integrated && (keyIs(*integrated, {"SSPI", "true", "yes"}));
    if (trusted) {
        s += QStringLiteral("Trusted_Connection=Yes;");
    } else {
        if (auto uid = lastValue(cs, {"User ID", "UID", "User"}))
            s += odbcPair(QStringLiteral("UID"), *uid);
        if (auto pwd = lastValue(cs, {"Password", "PWD"}))
            s += odbcPair(QStringLiteral("PWD"), *pwd);
    }
    if (auto app = lastValue(cs, {"Application Name", "App"}))
        s += odbcPair(QStringLiteral("APP"), *app);
    if (auto wsid = lastValue(cs, {"Workstation ID", "WSID"}))
        s += odbcPair(QStringLiteral("WSID"), *wsid);
    // Without 7.4 a silent server hangs the login; without UTF-8 Turkish text is damaged.
    s += QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8;");
    t.connectionString = s;
    return t;
}

OdbcTarget msdasqlOdbcTarget(const ConnectionString& cs, int connectTimeoutSec) {
    OdbcTarget t;
    t.loginTimeoutSec = loginTimeout(cs, connectTimeoutSec);
    QString s;
    // The Extended Properties text is taken as an ODBC string and placed first, unchanged except
    // for a closing ';'.
    if (auto extended = lastValue(cs, {"Extended Properties"});
        extended && !extended->trimmed().isEmpty()) {
        s = extended->trimmed();
        if (!s.endsWith(u';'))
            s += u';';
    }
    QStringList seen;
    for (const auto& [key, value] : cs.pairs()) {
        // OLE DB–only keys are skipped. So are repeats of a key already written, compared
        // case-insensitively after trimming.
        if (keyIs(key, {"Provider", "Persist Security Info", "Connect Timeout",
                        "Connection Timeout", "Timeout", "Extended Properties"}) ||
            seen.contains(key.trimmed(), Qt::CaseInsensitive))
            continue;
        seen << key.trimmed();
        QString odbcKey = key.trimmed();
        // These four OLE DB names are renamed to their ODBC names. Other keys, such as Driver,
        // pass unchanged.
        if (keyIs(key, {"Data Source"}))
            odbcKey = QStringLiteral("DSN");
        else if (keyIs(key, {"User ID"}))
            odbcKey = QStringLiteral("UID");
        else if (keyIs(key, {"Password"}))
            odbcKey = QStringLiteral("PWD");
        else if (keyIs(key, {"Initial Catalog"}))
            odbcKey = QStringLiteral("DATABASE");
        // cs.value gives the last pair's value for the key, so a repeated key is written once,
        // with its last value.
        s += odbcPair(odbcKey, cs.value(key));
    }
    // Throws when neither Extended Properties nor any other pair gave anything.
    if (s.isEmpty())
        throw DbError(QStringLiteral("Bağlantı cümlesinde ODBC bilgisi (Driver veya DSN) yok."));
    t.connectionString = s;
    return t;
}

std::unique_ptr<Backend> openOdbcBackend(const OdbcTarget& target) {
    return std::make_unique<OdbcBackend>(target);
}

} // namespace db
