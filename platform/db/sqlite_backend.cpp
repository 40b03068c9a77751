#include "platform/db/sqlite_backend.h"

#include "platform/db/cursor.h"
#include "platform/db/odbc_dialect.h"
#include "platform/db/sqlite_functions.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <unordered_map>
#include <unordered_set>

namespace db {
namespace {

QString lastError(sqlite3* h) {
    return QString::fromUtf8(sqlite3_errmsg(h));
}

// Lets a Stmt finalize its statement when it goes out of scope; finalizing a null handle does
// nothing, so an empty Stmt is harmless.
struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// "NAME;1" and "NAME" name the same procedure.
QString baseName(const QString& procName) {
    // Trimmed first, so " NAME;1 " becomes "NAME"; only ";1" is removed, so "NAME;2" stays as
    // written.
    QString n = procName.trimmed();
    if (n.endsWith(QLatin1String(";1")))
        n.chop(2);
    return n;
}

// Reads the first number in a declared type: "VARCHAR(50)" gives 50, "DECIMAL(10,2)" gives 10, and
// "TEXT" or a non-numeric argument gives 0.
int sizeFromDecl(const QString& decl) {
    const auto open = decl.indexOf(QLatin1Char('('));
    if (open < 0)
        return 0;
    const auto close = decl.indexOf(QLatin1Char(')'), open);
    const QString inner = decl.mid(open + 1, close - open - 1).section(QLatin1Char(','), 0, 0);
    bool ok = false;
    const int n = inner.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Used for columns without a usable declared type; NULL and blob storage give Unknown.
DataType typeFromStorage(int storage) {
    switch (storage) {
    case SQLITE_INTEGER:
        return DataType::Integer;
    case SQLITE_FLOAT:
        return DataType::Float;
    case SQLITE_TEXT:
        return DataType::Text;
    default:
        return DataType::Unknown;
    }
}

// Tries ISO with milliseconds, plain ISO, then the same two layouts with a space instead of 'T';
// an invalid QDateTime comes back when none fits.
QDateTime parseDateTime(const QString& s) {
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return dt;
}

const char* columnText(sqlite3_stmt* s, int col) {
    return reinterpret_cast<const char*>(sqlite3_column_text(s, col));
}

// Hands one cell of the current row to a sink, as a value of the column's type.
void sendCell(sqlite3_stmt* s, int col, DataType type, RowSink& sink) {
    // A NULL cell is sent as null whatever the column's type.
    const int storage = sqlite3_column_type(s, col);
    if (storage == SQLITE_NULL) {
        sink.null(col);
        return;
    }
    switch (type) {
    // Text "1" or "true" in any case gives true and any other text false; numeric storage gives
    // true when non-zero.
    case DataType::Boolean:
        if (storage == SQLITE_TEXT) {
            const QString t = QString::fromUtf8(columnText(s, col));
            sink.value(col, QVariant(t == QLatin1String("1") ||
                                     t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0));
            return;
        }
        sink.value(col, QVariant(sqlite3_column_int64(s, col) != 0));
        return;
    case DataType::DateTime:
    case DataType::Date:
    case DataType::Time:
        if (storage == SQLITE_TEXT) {
            const QString t = QString::fromUtf8(columnText(s, col));
            // A date keeps only the first 10 characters, so a stored time part is ignored;
            // non-text storage falls through to the storage switch below.
            if (type == DataType::Date)
                sink.value(col, QVariant(QDate::fromString(t.left(10), Qt::ISODate)));
            else if (type == DataType::Time)
                sink.value(col, QVariant(QTime::fromString(t, Qt::ISODateWithMs)));
            else
                sink.value(col, QVariant(parseDateTime(t)));
            return;
        }
        break;
    case DataType::Float:
    case DataType::Decimal:
        // An integer stored in a Float or Decimal column is sent as a double.
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
            sink.real(col, sqlite3_column_double(s, col));
            return;
        }
        break;
    default:
        break;
    }
    switch (storage) {
    case SQLITE_INTEGER:
        if (type == DataType::Text) {
            // 24 bytes hold any 64-bit integer: at most 19 digits plus a sign.
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits,
                                           static_cast<qint64>(sqlite3_column_int64(s, col)));
            sink.text(col, digits, static_cast<int>(end.ptr - digits));
        } else {
            sink.integer(col, sqlite3_column_int64(s, col));
        }
        return;
    case SQLITE_FLOAT:
        sink.real(col, sqlite3_column_double(s, col));
        return;
    case SQLITE_TEXT: {
        const char* text = columnText(s, col);
        sink.text(col, text, sqlite3_column_bytes(s, col));
        return;
    }
    default: {
        // Anything else here is blob storage, passed on as raw bytes.
        const auto* b = static_cast<const char*>(sqlite3_column_blob(s, col));
        sink.value(col, QVariant(QByteArray(b, sqlite3_column_bytes(s, col))));
    }
    }
}

// Collects the rows of a whole result.
class ResultSink : public RowSink {
  public:
    // row_ starts with one entry per column; every cell of the row overwrites its slot by index.
    explicit ResultSink(ResultData& result, size_t columns)
        : result_(result), columns_(columns), row_(columns) {}
    void null(int column) override { row_[static_cast<size_t>(column)] = QVariant(); }
    void integer(int column, qint64 value) override {
        row_[static_cast<size_t>(column)] = QVariant(qlonglong(value));
    }
    void real(int column, double value) override {
        row_[static_cast<size_t>(column)] = QVariant(value);
    }
    void text(int column, const char* utf8, int size) override {
        row_[static_cast<size_t>(column)] = QVariant(QString::fromUtf8(utf8, size));
    }
    void value(int column, const QVariant& value) override {
        row_[static_cast<size_t>(column)] = value;
    }
    void endRow() override {
        result_.rows.push_back(std::move(row_));
        // row_ was moved into the result, so a new row of the same column count is built for the
        // next one.
        row_ = Row(columns_);
    }

  private:
    ResultData& result_;
    size_t columns_;
    Row row_;
};

// NULL or invalid gives SQL NULL; integral types bind as 64-bit, dates as text, byte arrays as
// blobs and everything else as UTF-8 text. SQLITE_TRANSIENT makes SQLite copy the bytes, which is
// needed because the QByteArray temporaries die at the end of each call.
void bindValue(sqlite3_stmt* s, int index, const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(s, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(s, index, v.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        sqlite3_bind_int64(s, index, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(s, index, v.toDouble());
        break;
    case QMetaType::QDateTime:
        // Date-times are stored to the second; milliseconds are dropped.
        sqlite3_bind_text(s, index,
                          v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8(),
                          -1, SQLITE_TRANSIENT);
        break;
    case QMetaType::QDate:
        sqlite3_bind_text(s, index, v.toDate().toString(Qt::ISODate).toUtf8(), -1,
                          SQLITE_TRANSIENT);
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(s, index, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text(s, index, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    }
    }
}

// Names the procedure, the parameter, the value and the target kind; being [[noreturn]] lets the
// callers' branches end without a return.
[[noreturn]] void conversionFailed(const QString& procName, const BoundParam& p, const char* kind) {
    throw DbError(QStringLiteral("Saklı yordam çalıştırılamadı (%1): %2 parametresine verilen '%3' "
                                 "%4 çevrilemedi.")
                      .arg(procName, p.info.name, p.value.toString(), QString::fromUtf8(kind)));
}

// Without the blanks, tabs and line ends around it, as the servers read a number.
QStringView withoutBlanks(QStringView text) {
    // Space plus tab, line feed, vertical tab, form feed and carriage return.
    auto blank = [](QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (!text.isEmpty() && blank(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}

// A 32-bit whole number as the servers read one: an optional sign and decimal digits.
std::optional<qint32> wholeNumber(QStringView text) {
    // " +42 " gives 42; "", "-", "1.5" and "12abc" give nullopt. The bound of INT32_MAX + 1 inside
    // the loop keeps long digit strings from overflowing qint64, and it still lets "-2147483648"
    // through: 2147483648 is negated to INT32_MIN, while "2147483648" fails the check below.
    text = withoutBlanks(text);
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == u'-';
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+'))
        ++i;
    if (i == text.size())
        return std::nullopt;
    qint64 n = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c - u'0');
        if (n > qint64(INT32_MAX) + 1)
            return std::nullopt;
    }
    n = negative ? -n : n;
    if (n > INT32_MAX)
        return std::nullopt;
    return qint32(n);
}

// The value converted to the parameter's declared type, as the server converts the text that
// the ODBC backend sends: a number parameter refuses a text that is not one.
QVariant parameterValue(const QString& procName, const BoundParam& p) {
    // Nulls pass unchanged, so parameterText is never asked for one here and value_or only
    // satisfies its optional.
    if (!p.value.isValid() || p.value.isNull())
        return p.value;
    switch (p.info.type) {
    case DataType::Integer: {
        // The value first becomes the text the ODBC backend would send, so the same inputs are
        // accepted or refused on both backends; "12abc" throws here rather than being bound as
        // text.
        const auto n = wholeNumber(odbc::parameterText(p.value).value_or(QString()));
        if (!n)
            conversionFailed(procName, p, "tam sayıya");
        return QVariant(qlonglong(*n));
    }
    case DataType::Float:
    case DataType::Decimal: {
        bool ok = false;
        const QString text = odbc::parameterText(p.value).value_or(QString());
        const double d = withoutBlanks(text).toDouble(&ok);
        if (!ok)
            conversionFailed(procName, p, "sayıya");
        return QVariant(d);
    }
    default:
        return p.value;
    }
}

class SqliteBackend;

// A procedure's result read from its statement, some rows at a time.
class SqliteCursor : public Cursor {
  public:
    SqliteCursor(SqliteBackend* backend, QString key, Stmt stmt, QString procName,
                 int commandTimeoutSec);
    ~SqliteCursor() override;

    const std::vector<ColumnInfo>& columns() const override { return columns_; }
    bool fetch(RowSink& sink, int maxRows) override;
    // The connection closes: the statement goes with it.
    void detach();

  private:
    void finish();

    SqliteBackend* backend_;
    QString key_;
    Stmt stmt_;
    QString procName_;
    qint64 timeoutMs_;
    qint64 usedMs_ = 0;
    std::vector<ColumnInfo> columns_;
    std::vector<char> typed_;
};

class SqliteBackend : public Backend {
  public:
    // Checked before opening so a missing file gets its own message; the open flags do not create
    // one.
    SqliteBackend(const QString& path, int connectTimeoutSec) {
        if (!QFileInfo::exists(path))
            throw DbError(QStringLiteral("Veri tabanı dosyası bulunamadı: %1").arg(path));
        // NOMUTEX gives the connection no mutex of its own, so it must be used from one thread at
        // a time.
        int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &h_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK)
            rc = registerSqliteFunctions(h_);
        if (rc != SQLITE_OK) {
            // sqlite3_open_v2 leaves the handle null only when it could not allocate one;
            // otherwise the handle carries the message and must still be closed.
            const QString msg = h_ ? lastError(h_) : QStringLiteral("bellek yetersiz");
            sqlite3_close(h_);
            h_ = nullptr;
            throw DbError(QStringLiteral("Veri tabanı açılamadı: %1 (%2)").arg(path, msg));
        }
        // Waits on a locked file for at least one second; a timeout of 0 or less becomes 1000 ms.
        sqlite3_busy_timeout(h_, std::max(connectTimeoutSec, 1) * 1000);
        // The handler runs about every 1000 virtual-machine steps of any statement; a non-zero
        // return from progress interrupts that statement.
        sqlite3_progress_handler(h_, 1000, &SqliteBackend::progress, this);
        try {
            // The LEFT JOIN yields one row with NULL parameter columns for a procedure without
            // parameters, so no rows at all means no procedure. A failed prepare means the tables
            // are missing, hence the message that the file is not a business database.
            paramsStmt_ = prepare(
                QStringLiteral("SELECT P.NAME, P.TYPE, P.SIZE, (SELECT data_version FROM "
                               "pragma_data_version) FROM SYS_PROCEDURES S LEFT JOIN "
                               "SYS_PROCEDURE_PARAMS P ON P.PROC = S.NAME WHERE S.NAME = ?1 ORDER "
                               "BY P.ORDINAL"),
                [&](const QString& err) {
                    return QStringLiteral("Veri tabanı bir iş veri tabanı değil: %1 (%2)")
                        .arg(path, err);
                });
        } catch (...) {
            // A throwing constructor runs no destructor, so the handle is closed here.
            sqlite3_close(h_);
            throw;
        }
    }

    // The cursor set is copied because detach erases from it; statements are finalized before
    // sqlite3_close, which refuses to close while any remain.
    ~SqliteBackend() override {
        // Cursors still open lose their statements before the database closes.
        for (SqliteCursor* c : std::vector<SqliteCursor*>(cursors_.begin(), cursors_.end()))
            c->detach();
        bodies_.clear();
        paramsStmt_.reset();
        sqlite3_close(h_);
    }

    // Always read afresh: the file is local.
    std::vector<ParamInfo> procedureParameters(const QString& procName, bool) override {
        // The refresh flag is ignored. baseName drops a trailing ";1", so "NAME;1" and "NAME" read
        // the same rows.
        const QString name = baseName(procName);
        sqlite3_stmt* s = paramsStmt_.get();
        // Reset before binding in case an earlier read stopped midway.
        sqlite3_reset(s);
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(s, 1, n.constData(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
        std::vector<ParamInfo> out;
        bool found = false;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            found = true;
            // Every row carries the same data_version; it changes when another connection commits,
            // and lendBody compares it to decide whether cached bodies are stale.
            dataVersion_ = sqlite3_column_int64(s, 3);
            if (sqlite3_column_type(s, 0) == SQLITE_NULL)
                continue;
            ParamInfo p;
            p.name = QString::fromUtf8(columnText(s, 0));
            p.type = dataTypeFromName(QString::fromUtf8(columnText(s, 1)));
            p.size = sqlite3_column_int(s, 2);
            out.push_back(std::move(p));
        }
        // Reset again so the statement does not keep its read open between calls.
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            throw DbError(QStringLiteral("Parametre listesi okunamadı (%1): %2")
                              .arg(procName, lastError(h_)));
        if (!found)
            throw DbError(QStringLiteral("Saklı yordam bulunamadı: %1").arg(procName));
        return out;
    }

    ResultData execute(const QString& procName, const std::vector<BoundParam>& params,
                       int commandTimeoutSec) override {
        // Reads every row in one fetch of up to INT_MAX rows.
        const std::unique_ptr<Cursor> cursor = openCursor(procName, params, commandTimeoutSec);
        ResultData result;
        ResultSink sink(result, cursor->columns().size());
        while (cursor->fetch(sink, std::numeric_limits<int>::max())) {
        }
        // Copied after fetching, because fetch fixes the types of undeclared columns from their
        // first non-null values.
        result.columns = cursor->columns();
        return result;
    }

    std::unique_ptr<Cursor> openCursor(const QString& procName,
                                       const std::vector<BoundParam>& params,
                                       int commandTimeoutSec) override {
        // Every value is converted before the statement is borrowed, so a bad value throws while
        // the cached statement stays in place.
        std::vector<QVariant> values;
        values.reserve(params.size());
        for (const auto& p : params)
            values.push_back(parameterValue(procName, p));
        // Upper-cased so "proc" and "PROC;1" share one cache entry.
        const QString key = baseName(procName).toUpper();
        Stmt stmt = lendBody(procName, key);
        sqlite3_stmt* s = stmt.get();
        const int count = sqlite3_bind_parameter_count(s);
        // Binds by marker name, matched case-insensitively against the callers' names including
        // the '@'. Unnamed markers are skipped, markers with no caller value stay NULL because the
        // statement comes fresh or with cleared bindings, and caller values the statement does not
        // use are ignored.
        for (int i = 1; i <= count; ++i) {
            const char* raw = sqlite3_bind_parameter_name(s, i);
            if (!raw)
                continue;
            const QString pname = QString::fromUtf8(raw);
            for (size_t k = 0; k < params.size(); ++k)
                if (params[k].info.name.compare(pname, Qt::CaseInsensitive) == 0) {
                    bindValue(s, i, values[k]);
                    break;
                }
        }
        return std::make_unique<SqliteCursor>(this, key, std::move(stmt), procName,
                                              commandTimeoutSec);
    }

    // What the cursors use of their connection.
    void addCursor(SqliteCursor* c) { cursors_.insert(c); }
    void removeCursor(SqliteCursor* c) { cursors_.erase(c); }
    // A statement back from a cursor: kept for the next call of its procedure when that has
    // none, else finalized.
    void returnBody(const QString& key, Stmt stmt) {
        sqlite3_reset(stmt.get());
        sqlite3_clear_bindings(stmt.get());
        auto it = bodies_.find(key);
        if (it != bodies_.end() && !it->second.stmt)
            it->second.stmt = std::move(stmt);
    }
    // Steps of statements stop with SQLITE_INTERRUPT once this many milliseconds have passed.
    void startDeadline(qint64 ms) {
        deadline_ = std::max<qint64>(ms, 1);
        timer_.start();
    }
    // The elapsed milliseconds go back to the cursor to be charged against its budget.
    qint64 stopDeadline() {
        deadline_ = 0;
        return timer_.elapsed();
    }
    QString lastErrorText() const { return lastError(h_); }

  private:
    // A procedure's body: its statement text and the statement prepared from it, which one
    // reading at a time borrows.
    struct Body {
        // The text is kept so a second statement can be prepared while the cached one is lent out.
        QString sql;
        Stmt stmt;
    };

    template <typename ErrText> Stmt prepare(const QString& sql, ErrText errText) {
        sqlite3_stmt* s = nullptr;
        const QByteArray u = sql.toUtf8();
        // SQLITE_PREPARE_PERSISTENT tells SQLite that the statement will be kept and reused.
        if (sqlite3_prepare_v3(h_, u.constData(), static_cast<int>(u.size()),
                               SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
            // The message is read before the finalize call and then passed to errText to build the
            // thrown text.
            const QString err = lastError(h_);
            sqlite3_finalize(s);
            throw DbError(errText(err));
        }
        return Stmt(s);
    }

    Stmt prepareBody(const QString& procName, const QString& sql) {
        return prepare(sql, [&](const QString& e) {
            return QStringLiteral("Saklı yordam derlenemedi (%1): %2").arg(procName, e);
        });
    }

    // The procedure's statement, taken out of the cache; a fresh one while a cursor has it.
    // Compiled bodies are kept until a parameter refresh finds that another connection has
    // changed the database (it may have changed the procedure).
    Stmt lendBody(const QString& procName, const QString& key) {
        // Both versions start at 0, so the first call flushes nothing. dataVersion_ only moves in
        // procedureParameters, so a change by another connection is noticed only after a parameter
        // refresh.
        if (compiledVersion_ != dataVersion_) {
            bodies_.clear();
            compiledVersion_ = dataVersion_;
        }
        auto it = bodies_.find(key);
        if (it == bodies_.end()) {
            // The body query is prepared on each cache miss and finalized when q goes out of
            // scope.
            Stmt q = prepare(
                QStringLiteral("SELECT BODY FROM SYS_PROCEDURES WHERE NAME = ?1"),
                [&](const QString& e) {
                    return QStringLiteral("Saklı yordam okunamadı (%1): %2").arg(procName, e);
                });
            const QByteArray n = baseName(procName).toUtf8();
            sqlite3_bind_text(q.get(), 1, n.constData(), static_cast<int>(n.size()),
                              SQLITE_TRANSIENT);
            // No row, or a failed step, is reported as a missing procedure.
            if (sqlite3_step(q.get()) != SQLITE_ROW)
                throw DbError(QStringLiteral("Saklı yordam bulunamadı: %1").arg(procName));
            const QString sql = QString::fromUtf8(columnText(q.get(), 0));
            Stmt s = prepareBody(procName, sql);
            it = bodies_.emplace(key, Body{sql, std::move(s)}).first;
        }
        // Moving the statement out leaves the entry empty, which marks it as lent until returnBody
        // refills it.
        if (it->second.stmt)
            return std::move(it->second.stmt);
        // The entry is still lent out, so this caller gets a statement of its own; whichever of
        // the two comes back second is finalized.
        return prepareBody(procName, it->second.sql);
    }

    static int progress(void* self) {
        auto* b = static_cast<SqliteBackend*>(self);
        // With deadline_ at 0 nothing is interrupted; past it, the running step ends with
        // SQLITE_INTERRUPT.
        return b->deadline_ > 0 && b->timer_.elapsed() > b->deadline_ ? 1 : 0;
    }

    sqlite3* h_ = nullptr;
    Stmt paramsStmt_;
    sqlite3_int64 dataVersion_ = 0;     // PRAGMA data_version at the last parameter refresh
    sqlite3_int64 compiledVersion_ = 0; // the same when bodies_ were compiled
    // Keyed by the upper-case base name; a null stmt means the statement is lent to a cursor.
    std::unordered_map<QString, Body> bodies_;
    // The cursors to detach when the connection closes.
    std::unordered_set<SqliteCursor*> cursors_;
    QElapsedTimer timer_;
    qint64 deadline_ = 0;
};

// 1000LL keeps the product from overflowing int; a command timeout of 0 or less means no limit.
SqliteCursor::SqliteCursor(SqliteBackend* backend, QString key, Stmt stmt, QString procName,
                           int commandTimeoutSec)
    : backend_(backend), key_(std::move(key)), stmt_(std::move(stmt)),
      procName_(std::move(procName)),
      timeoutMs_(commandTimeoutSec > 0 ? commandTimeoutSec * 1000LL : 0) {
    sqlite3_stmt* s = stmt_.get();
    const int cols = sqlite3_column_count(s);
    columns_.resize(static_cast<size_t>(cols));
    typed_.assign(static_cast<size_t>(cols), 0);
    for (int c = 0; c < cols; ++c) {
        auto& col = columns_[static_cast<size_t>(c)];
        col.name = QString::fromUtf8(sqlite3_column_name(s, c));
        // Columns made from expressions have no declared type; typed_ stays 0 for them and fetch
        // fixes their type from the first non-null value.
        if (const char* decl = sqlite3_column_decltype(s, c)) {
            const QString d = QString::fromUtf8(decl);
            col.type = dataTypeFromName(d);
            col.size = sizeFromDecl(d);
            typed_[static_cast<size_t>(c)] = col.type != DataType::Unknown;
        }
    }
    // Registered so the backend's destructor can detach this cursor.
    backend_->addCursor(this);
}

SqliteCursor::~SqliteCursor() {
    // Hands the statement back while still attached; a detached cursor only unregisters nothing.
    finish();
    if (backend_)
        backend_->removeCursor(this);
}

void SqliteCursor::detach() {
    // Finalized now, while the database is still open; with backend_ null, a later fetch throws
    // and the destructor leaves the backend alone.
    stmt_.reset();
    backend_->removeCursor(this);
    backend_ = nullptr;
}

void SqliteCursor::finish() {
    // Only an attached cursor returns its statement; after the move the reset finds nothing to
    // finalize.
    if (stmt_ && backend_)
        backend_->returnBody(key_, std::move(stmt_));
    stmt_.reset();
}

bool SqliteCursor::fetch(RowSink& sink, int maxRows) {
    // A cursor with no statement throws if its connection closed and otherwise reports that no
    // rows remain.
    if (!stmt_) {
        if (!backend_)
            throw DbError(QStringLiteral("Veri tabanı bağlantısı kapandı: %1").arg(procName_));
        return false;
    }
    sqlite3_stmt* s = stmt_.get();
    const int cols = static_cast<int>(columns_.size());
    // Each fetch gets what is left of the budget: with a 30-second timeout and 12000 ms used, the
    // next deadline is 18000 ms.
    if (timeoutMs_ > 0)
        backend_->startDeadline(timeoutMs_ - usedMs_);
    int rc = SQLITE_ROW;
    try {
        // maxRows is checked before stepping, so no row is stepped and then dropped; a stop at
        // maxRows leaves rc at SQLITE_ROW, so true means more rows may follow.
        for (int n = 0; n < maxRows && (rc = sqlite3_step(s)) == SQLITE_ROW; ++n) {
            for (int c = 0; c < cols; ++c) {
                auto& col = columns_[static_cast<size_t>(c)];
                // The first non-null value fixes an undeclared column's type; later rows are sent
                // as that type.
                if (!typed_[static_cast<size_t>(c)] && sqlite3_column_type(s, c) != SQLITE_NULL) {
                    col.type = typeFromStorage(sqlite3_column_type(s, c));
                    typed_[static_cast<size_t>(c)] = 1;
                }
                sendCell(s, c, col.type, sink);
            }
            sink.endRow();
        }
    } catch (...) {
        // A throwing sink must not leave the deadline running for other statements; the statement
        // goes back to the cache before the rethrow.
        backend_->stopDeadline();
        finish();
        throw;
    }
    if (timeoutMs_ > 0)
        usedMs_ += backend_->stopDeadline();
    if (rc == SQLITE_ROW)
        return true;
    // The message is read before finish() resets the statement.
    const QString error = rc == SQLITE_DONE ? QString() : backend_->lastErrorText();
    finish();
    // An interrupt only comes from the progress handler, so it is reported as a command time-out.
    if (rc == SQLITE_INTERRUPT)
        throw DbError(commandTimeoutText(procName_));
    if (rc != SQLITE_DONE)
        throw DbError(
            QStringLiteral("Saklı yordam çalıştırılamadı (%1): %2").arg(procName_, error));
    return false;
}

} // namespace

std::unique_ptr<Backend> openSqliteBackend(const QString& path, int connectTimeoutSec) {
    return std::make_unique<SqliteBackend>(path, connectTimeoutSec);
}

} // namespace db
