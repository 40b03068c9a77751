/*
 * Runs a named stored procedure on a connection's backend, keeps its whole result in memory and
 * lets callers walk it one row at a time. The parameter list is read from the backend, and only
 * parameters that were given a value are bound into a call. open executes the call, holds the
 * ResultData through a shared pointer, builds one Field per column and places the cursor on the
 * first row. Each Field reads its owner's current row. The value conversions turn stored variants
 * into text, integers, floats and booleans, and throw DbError naming the field when a value cannot
 * be taken.
 */
#include "platform/db/stored_proc.h"

#include "platform/db/connection.h"
#include "platform/os/numformat.h"
#include "platform/os/strtoint.h"

#include <cfenv>
#include <cmath>
#include <new>

namespace db {

// ---- value conversions ----

QString valueToString(const QVariant& v, DataType type) {
    // A Date column that holds a QDateTime shows only its date part. Every other value goes
    // through the platform's general text conversion.
    if (type == DataType::Date && v.typeId() == QMetaType::QDateTime)
        return os::dateToStr(v.toDateTime().date());
    return os::variantToText(v);
}

namespace {

// Marked noreturn, so the switch branches that end in this call need no return after it. The
// message carries the value's text, the expected kind and the field name.
[[noreturn]] void conversionError(const QVariant& v, const QString& fieldName, const char* kind) {
    throw DbError(QStringLiteral("'%1' %2 değil (alan: %3)")
                      .arg(v.toString(), QString::fromUtf8(kind), fieldName));
}

double textToFloat(const QVariant& v, const QString& fieldName) {
    QString t = v.toString().trimmed();
    const QChar dec = os::regionalSettings().decimalSeparator;
    if (dec != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.')))
            conversionError(v, fieldName, "geçerli bir sayı");
        t.replace(dec, QLatin1Char('.'));
    }
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok)
        conversionError(v, fieldName, "geçerli bir sayı");
    return d;
}

} // namespace

// An invalid or null value gives 0. Integers outside the 32-bit range throw rather than wrap.
int valueToInteger(const QVariant& v, DataType, const QString& fieldName) {
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::LongLong:
    case QMetaType::Int: {
        const qlonglong n = v.toLongLong();
        if (n < INT32_MIN || n > INT32_MAX)
            conversionError(v, fieldName, "32 bitlik bir tam sayı");
        return static_cast<int>(n);
    }
    case QMetaType::Double: {
        // Banker's rounding, as the platform's Round does.
        const double r = std::nearbyint(v.toDouble());
        // The negated test also rejects NaN, because NaN fails both comparisons. Under the default
        // round-to-nearest mode, nearbyint turns 2.5 into 2 and 3.5 into 4.
        if (!(r >= INT32_MIN && r <= INT32_MAX))
            conversionError(v, fieldName, "32 bitlik bir tam sayı");
        return static_cast<int>(r);
    }
    default: {
        // Text, and any other type through its text form, is parsed by the platform's integer
        // parser. An empty result throws.
        const auto n = os::tryStrToInt(v.toString());
        if (!n)
            conversionError(v, fieldName, "geçerli bir tam sayı");
        return *n;
    }
    }
}

// Text is read by the regional decimal rules in textToFloat. Dates, times and any other type not
// listed throw.
double valueToFloat(const QVariant& v, DataType, const QString& fieldName) {
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::QString:
        return textToFloat(v, fieldName);
    default:
        conversionError(v, fieldName, "geçerli bir sayı");
    }
}

// Numbers are true when non-zero. Trimmed text accepts "true"/"false" in any letter case and
// "1"/"0". Anything else, for example "yes", throws.
bool valueToBoolean(const QVariant& v, DataType, const QString& fieldName) {
    if (!v.isValid() || v.isNull())
        return false;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return v.toDouble() != 0;
    default: {
        const QString t = v.toString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
            return false;
        conversionError(v, fieldName, "geçerli bir mantıksal değer");
    }
    }
}

// ---- Parameter ----

void Parameter::setValue(const QVariant& value) {
    // Marks the parameter as assigned so that boundParameters passes it to the call.
    value_ = value;
    assigned_ = true;
}

// The parameter stays assigned, so a null is passed explicitly, unlike a parameter that was never
// set and is left out of the call.
void Parameter::clear() {
    value_ = QVariant();
    assigned_ = true;
}

// ---- Field ----

const QString& Field::fieldName() const {
    // Column metadata comes from the owner's open result. Fields exist only between open and
    // close, which rebuild or clear fields_.
    return owner_->result_->columns[static_cast<size_t>(index_)].name;
}
DataType Field::dataType() const {
    return owner_->result_->columns[static_cast<size_t>(index_)].type;
}
int Field::size() const {
    return owner_->result_->columns[static_cast<size_t>(index_)].size;
}
// A null is held as an invalid QVariant, so both an invalid and a null variant count as null.
bool Field::isNull() const {
    const QVariant& v = owner_->currentValue(index_);
    return !v.isValid() || v.isNull();
}
QVariant Field::value() const {
    return owner_->currentValue(index_);
}
QString Field::asString() const {
    return valueToString(owner_->currentValue(index_), dataType());
}
int Field::asInteger() const {
    // The field name is passed along so that a conversion error names the column.
    return valueToInteger(owner_->currentValue(index_), dataType(), fieldName());
}
double Field::asFloat() const {
    return valueToFloat(owner_->currentValue(index_), dataType(), fieldName());
}
bool Field::asBoolean() const {
    return valueToBoolean(owner_->currentValue(index_), dataType(), fieldName());
}

// ---- StoredProc ----

StoredProc::StoredProc(Connection* connection) : connection_(connection) {}

// Closes first, so a result read on the old connection is not kept. The parameter list stays, but
// it no longer counts as read from this connection.
void StoredProc::setConnection(Connection* connection) {
    close();
    connection_ = connection;
    refreshed_ = false;
}

Connection& StoredProc::requireConnection() {
    // Any backend access without a connection throws here, naming the procedure.
    if (!connection_)
        throw DbError(QStringLiteral("Saklı yordamın bağlantısı yok: %1").arg(procName_));
    return *connection_;
}

void StoredProc::setProcedureName(const QString& name) {
    // The same name keeps the open result and the parameter values. A different name closes the
    // result and drops the parameters, along with any values already set on them.
    if (name == procName_)
        return;
    close();
    procName_ = name;
    params_.clear();
    refreshed_ = false;
}

void StoredProc::refreshParameters() {
    // fresh=false lets the connection hand back a list it kept earlier, and no earlier values are
    // carried over.
    readParameters(false);
}

Backend& StoredProc::session() {
    Connection& c = requireConnection();
    Backend& b = c.backend();
    // Every call counts one statement, so each backend operation calls session exactly once.
    c.countStatement();
    return b;
}

// When fresh is true, values assigned in the old list are copied by name, ignoring letter case,
// onto the matching new parameters. Parameters no longer declared are dropped.
void StoredProc::readParameters(bool fresh) {
    std::vector<Parameter> list;
    for (auto& info : session().procedureParameters(procName_, fresh)) {
        list.emplace_back(std::move(info));
        // Values already set stay with their parameters.
        if (const Parameter* old = fresh ? findParam(list.back().name()) : nullptr;
            old && old->isAssigned())
            list.back().setValue(old->value());
    }
    // params_ is replaced only after the loop, so findParam inside the loop still searches the old
    // list.
    params_ = std::move(list);
    refreshed_ = true;
}

Parameter* StoredProc::findParam(QStringView name) {
    // Linear search that ignores letter case and returns the first match.
    for (auto& p : params_)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

Parameter& StoredProc::paramByName(QStringView name) {
    // Example: the procedure gained "@Yil" after its list was kept. The first lookup misses, the
    // forced re-read finds it, and values set earlier survive. A list that was never refreshed
    // throws at once.
    if (Parameter* p = findParam(name))
        return *p;
    // The list kept for the connection may be older than the procedure on the server.
    if (refreshed_) {
        readParameters(true);
        if (Parameter* p = findParam(name))
            return *p;
    }
    throw DbError(QStringLiteral("Parametre bulunamadı: %1 (%2)").arg(name.toString(), procName_));
}

std::vector<BoundParam> StoredProc::boundParameters() const {
    // An empty or whitespace-only name throws before the backend is touched. Parameters that were
    // never set are omitted, and the rest keep their declared order.
    if (procName_.trimmed().isEmpty())
        throw DbError(QStringLiteral("Saklı yordam adı verilmemiş."));
    std::vector<BoundParam> bound;
    for (const auto& p : params_)
        if (p.isAssigned())
            bound.push_back({p.info(), p.value()});
    return bound;
}

std::unique_ptr<Cursor> StoredProc::openCursor() {
    const std::vector<BoundParam> bound = boundParameters();
    // The cursor owns its own result. This object's result, fields and row position are not
    // touched.
    return session().openCursor(procName_, bound, commandTimeout_);
}

void StoredProc::open() {
    // An already open object returns early, so running it again with new parameter values needs
    // close first.
    if (isActive())
        return;
    // Parameters are bound before session(), so a missing name throws without counting a
    // statement.
    const std::vector<BoundParam> bound = boundParameters();
    Backend& b = session();
    std::shared_ptr<ResultData> data;
    try {
        data = std::make_shared<ResultData>(b.execute(procName_, bound, commandTimeout_));
    } catch (const std::bad_alloc&) {
        // The rows read so far are freed by now.
        throw DbError(QStringLiteral("Bellek yetersiz: %1 saklı yordamının sonucu okunamadı.")
                          .arg(procName_));
    }
    // result_ is set only after execute succeeds, so a failed call leaves the object closed.
    result_ = std::move(data);
    fields_.clear();
    for (int i = 0; i < static_cast<int>(result_->columns.size()); ++i)
        fields_.emplace_back(this, i);
    first();
}

// A view that took result() keeps its shared copy of the rows after this resets.
void StoredProc::close() {
    result_.reset();
    fields_.clear();
    cursor_ = 0;
    eof_ = bof_ = true;
}

int StoredProc::recordCount() const {
    return result_ ? static_cast<int>(result_->rows.size()) : 0;
}

// With no rows, eof is true at once, so a loop that runs while eof() is false reads nothing.
void StoredProc::first() {
    cursor_ = 0;
    bof_ = true;
    eof_ = recordCount() == 0;
}

// At the last row, next only sets eof and does not move. Example: with 3 rows on row 2, next
// leaves recNo at 2 with eof true.
void StoredProc::next() {
    if (eof_)
        return;
    if (cursor_ + 1 < recordCount()) {
        ++cursor_;
        bof_ = false;
    } else {
        eof_ = true;
    }
}

// At row 0, prior only sets bof. Stepping back from any other row clears eof.
void StoredProc::prior() {
    if (cursor_ > 0) {
        --cursor_;
        eof_ = false;
    } else {
        bof_ = true;
    }
}

// The row is clamped to the result. Example: with 5 rows, moveTo(9) lands on row 4 and moveTo(-1)
// on row 0 with bof set. An empty result falls back to first().
void StoredProc::moveTo(int row) {
    if (recordCount() == 0) {
        first();
        return;
    }
    cursor_ = std::clamp(row, 0, recordCount() - 1);
    bof_ = cursor_ == 0;
    eof_ = false;
}

bool StoredProc::eof() const {
    return eof_;
}

int StoredProc::fieldCount() const {
    return static_cast<int>(fields_.size());
}

const Field& StoredProc::field(int index) const {
    // Both a negative index and an index past the last column throw.
    if (index < 0 || index >= fieldCount())
        throw DbError(QStringLiteral("Alan sırası geçersiz: %1 (%2)").arg(index).arg(procName_));
    return fields_[static_cast<size_t>(index)];
}

// Ignores letter case. Returns nullptr when the name is absent and when the object is closed,
// because fields_ is then empty.
const Field* StoredProc::findField(QStringView name) const {
    for (const auto& f : fields_)
        if (f.fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

const Field& StoredProc::fieldByName(QStringView name) const {
    // A closed object gets its own message, separate from an unknown field name.
    if (!result_)
        throw DbError(QStringLiteral("Veri kümesi kapalı: %1").arg(procName_));
    if (const Field* f = findField(name))
        return *f;
    throw DbError(QStringLiteral("Alan bulunamadı: %1 (%2)").arg(name.toString(), procName_));
}

const QVariant& StoredProc::valueAt(int row, int column) const {
    // No open or bounds check is made: the row must be below recordCount() and the column below
    // fieldCount() on an open result.
    return result_->rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

const QVariant& StoredProc::currentValue(int column) const {
    // The function-static null keeps the returned reference valid when the object is closed or has
    // no rows, so Field readers see null there.
    static const QVariant null;
    if (!result_ || result_->rows.empty())
        return null;
    return result_->rows[static_cast<size_t>(cursor_)][static_cast<size_t>(column)];
}

} // namespace db
