/*
 * Builds the SQL that calls a stored procedure, and converts values to and from the text that
 * travels through ODBC. parseProcedureName splits the caller's text into schema, name and number.
 * procedureFromCatalog keeps the catalog rows that the dialect's sameProcedure accepts and builds
 * a Procedure whose params, serverNames and typeNames are parallel lists with the same index.
 * callStatement sorts the caller's bound parameters by that index and emits SQL with '?' markers
 * plus a matching list of texts from parameterText. valueFromText reads column text back by the
 * DataType that dataTypeFromSql or a dialect's columnType gives.
 */
#include "platform/db/odbc_dialect.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#include <sql.h>
#include <sqlext.h>

namespace db::odbc {
namespace {

constexpr int kSqlServerTime2 = -154; // SQL_SS_TIME2 of the SQL Server drivers

// Removes the [] or "" around an identifier part, with the doubled closing character inside.
QString unquoteIdentifier(QString part) {
    // Trims first, and strips only when both ends match, so "[a" stays as it is and "[a]]b]"
    // becomes "a]b".
    part = part.trimmed();
    if (part.size() >= 2 && part.front() == u'[' && part.back() == u']')
        return part.mid(1, part.size() - 2).replace(QStringLiteral("]]"), QStringLiteral("]"));
    if (part.size() >= 2 && part.front() == u'"' && part.back() == u'"')
        return part.mid(1, part.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return part;
}

// Doubles each ']' so that "a]b" becomes "[a]]b]", which unquoteIdentifier turns back into the
// same name.
QString bracketed(const QString& identifier) {
    QString s = identifier;
    s.replace(QStringLiteral("]"), QStringLiteral("]]"));
    return u'[' + s + u']';
}

// Same scheme as bracketed, but with double quotes, for the PostgreSQL dialect.
QString doubleQuoted(const QString& identifier) {
    QString s = identifier;
    s.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

// Index of each given parameter in the procedure's list, in the procedure's order.
std::vector<std::pair<size_t, const BoundParam*>>
orderedParams(const Procedure& proc, const std::vector<BoundParam>& params) {
    // Each name is found by a case-insensitive linear search, and an unknown name throws. For a
    // list (@A, @B, @C) and the given @C and @A, the pairs (2,@C) and (0,@A) sort to (0,@A),
    // (2,@C).
    std::vector<std::pair<size_t, const BoundParam*>> out;
    for (const BoundParam& p : params) {
        size_t i = 0;
        while (i < proc.params.size() &&
               proc.params[i].name.compare(p.info.name, Qt::CaseInsensitive) != 0)
            ++i;
        if (i == proc.params.size())
            throw DbError(
                QStringLiteral("Parametre bulunamadı: %1 (%2)").arg(p.info.name, proc.name));
        out.emplace_back(i, &p);
    }
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

class SqlServerDialect : public Dialect {
  public:
    QString serverName() const override { return QStringLiteral("Microsoft SQL Server"); }

    CallStatement callStatement(const Procedure& proc,
                                const std::vector<BoundParam>& params) const override {
        // The server name is pasted into the SQL unquoted, so it must be '@' followed only by word
        // characters, '@', '#' or '$'. The values themselves go in as '?' markers.
        static const QRegularExpression validName(QStringLiteral("^@[\\w@#$]+$"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
        CallStatement call;
        call.sql = QStringLiteral("EXEC ");
        if (proc.qualified)
            call.sql += bracketed(proc.schema) + u'.';
        // The number is always written. Schema dbo, name Get and number 1, when qualified, give
        // "EXEC [dbo].[Get];1".
        call.sql += bracketed(proc.name) + u';' + QString::number(proc.number);
        QStringList args;
        for (const auto& [index, param] : orderedParams(proc, params)) {
            const QString& name = proc.serverNames[index];
            if (!validName.match(name).hasMatch())
                throw DbError(
                    QStringLiteral("Parametre adı geçersiz: %1 (%2)").arg(name, proc.name));
            // Named arguments only need their markers to line up with call.values, which are
            // pushed in the same loop. @X = 5 gives "... @X = ?" with the values ["5"].
            args << name + QStringLiteral(" = ?");
            call.values.push_back(parameterText(param->value));
        }
        if (!args.isEmpty())
            call.sql += u' ' + args.join(QStringLiteral(", "));
        return call;
    }

    // 201: a parameter expected but not supplied; 8144: too many arguments; 8145: not a
    // parameter of the procedure; 8146: the procedure has no parameters.
    bool parameterMismatch(const QString&, int nativeError) const override {
        return nativeError == 201 || nativeError == 8144 || nativeError == 8145 ||
               nativeError == 8146;
    }

    // sp_executesql, which FreeTDS makes of the call, already has its plan cached by text.
    bool preparesCalls() const override { return false; }

  protected:
    // The catalog names a procedure "NAME;1"; rows of other numbers belong to other procedures.
    bool sameProcedure(const ProcedureName& wanted, const CatalogRow& row) const override {
        // A catalog name with no ';' counts as number 1. A suffix that is not a number rejects the
        // row, and "Get;2" does not match a wanted number of 1.
        int number = 1;
        const auto semi = row.procedure.lastIndexOf(u';');
        if (semi >= 0) {
            bool ok = false;
            number = row.procedure.mid(semi + 1).toInt(&ok);
            if (!ok)
                return false;
        }
        return number == wanted.number &&
               baseName(row.procedure).compare(wanted.name, Qt::CaseInsensitive) == 0 &&
               (wanted.schema.isEmpty() ||
                row.schema.compare(wanted.schema, Qt::CaseInsensitive) == 0);
    }

    QString baseName(const QString& catalogName) const override {
        const auto semi = catalogName.lastIndexOf(u';');
        return semi >= 0 ? catalogName.left(semi) : catalogName;
    }

    // An unqualified name leaves the schema to the server's own resolution.
    bool qualifiesCalls(const ProcedureName& wanted) const override {
        return !wanted.schema.isEmpty();
    }

    QString callerParamName(const QString& serverName) const override {
        // The catalog name may come with or without '@'. Callers always see the '@' form.
        return serverName.startsWith(u'@') ? serverName : u'@' + serverName;
    }
};

// Functions with parameters "p_name" (or "name"); callers use "@NAME". PostgreSQL knows no
// procedure numbers: only ";1" names the function.
class PostgresDialect : public Dialect {
  public:
    QString serverName() const override { return QStringLiteral("PostgreSQL"); }

    // Unquoted names are folded to lower case, and psqlODBC's catalog compares exactly.
    ProcedureName catalogQuery(const ProcedureName& name) const override {
        ProcedureName q = name;
        q.schema = q.schema.toLower();
        q.name = q.name.toLower();
        return q;
    }

    CallStatement callStatement(const Procedure& proc,
                                const std::vector<BoundParam>& params) const override {
        // The type name is pasted into CAST, so only letters, digits, '_' and spaces are allowed.
        // "character varying" passes, while a name with parentheses or dots falls back to a bare
        // '?'.
        static const QRegularExpression validType(QStringLiteral("^[A-Za-z_][A-Za-z0-9_ ]*$"));
        CallStatement call;
        call.sql = QStringLiteral("SELECT * FROM ");
        if (proc.qualified)
            call.sql += doubleQuoted(proc.schema) + u'.';
        call.sql += doubleQuoted(proc.name) + u'(';
        QStringList args;
        for (const auto& [index, param] : orderedParams(proc, params)) {
            // The cast to the declared type picks the function without relying on how the
            // driver types a text parameter.
            const QString& type = proc.typeNames[index];
            const QString marker = validType.match(type).hasMatch()
                                       ? QStringLiteral("CAST(? AS %1)").arg(type)
                                       : QStringLiteral("?");
            // With schema public, function get_x and parameter p_id of type int4, the result is
            // SELECT * FROM "public"."get_x"("p_id" => CAST(? AS int4)).
            args << doubleQuoted(proc.serverNames[index]) + QStringLiteral(" => ") + marker;
            call.values.push_back(parameterText(param->value));
        }
        // With no parameters the parentheses are still written, giving "get_x"(), which a function
        // call needs.
        call.sql += args.join(QStringLiteral(", ")) + u')';
        return call;
    }

    // psqlODBC reports bool columns as varchar holding 1 or 0.
    DataType columnType(int sqlType, const QString& typeName) const override {
        // The type name is checked before the SQL type, because the SQL type of these columns says
        // text.
        if (typeName.compare(QLatin1String("bool"), Qt::CaseInsensitive) == 0 ||
            typeName.compare(QLatin1String("boolean"), Qt::CaseInsensitive) == 0)
            return DataType::Boolean;
        return Dialect::columnType(sqlType, typeName);
    }

    // No function of these parameter names and types (42883), or more than one (42725).
    bool parameterMismatch(const QString& sqlState, int) const override {
        return sqlState == u"42883" || sqlState == u"42725";
    }

    bool preparesCalls() const override { return true; }

  protected:
    bool sameProcedure(const ProcedureName& wanted, const CatalogRow& row) const override {
        // Catalog names carry no ';' suffix here, so the whole name is compared and any wanted
        // number other than 1 matches nothing.
        return wanted.number == 1 && row.procedure.compare(wanted.name, Qt::CaseInsensitive) == 0 &&
               (wanted.schema.isEmpty() ||
                row.schema.compare(wanted.schema, Qt::CaseInsensitive) == 0);
    }

    bool qualifiesCalls(const ProcedureName&) const override { return true; }

    QString callerParamName(const QString& serverName) const override {
        // "p_customer_id" becomes "@CUSTOMER_ID", and "Id" becomes "@ID".
        QString n = serverName;
        if (n.startsWith(QLatin1String("p_"), Qt::CaseInsensitive))
            n = n.mid(2);
        return u'@' + n.toUpper();
    }
};

} // namespace

ProcedureName parseProcedureName(const QString& text) {
    ProcedureName out;
    QString rest = text.trimmed();
    const auto semi = rest.lastIndexOf(u';');
    // The number is taken only when the part after the last ';' holds no ']' or '"', so a ';'
    // inside a bracketed or quoted name stays in the name. "dbo.Get;2" gives number 2, while "x;0"
    // or "x;a" throws.
    if (semi >= 0 && !rest.mid(semi).contains(u']') && !rest.mid(semi).contains(u'"')) {
        bool ok = false;
        out.number = rest.mid(semi + 1).trimmed().toInt(&ok);
        if (!ok || out.number < 1)
            throw DbError(QStringLiteral("Saklı yordam numarası geçersiz: %1").arg(text));
        rest.truncate(semi);
    }
    // The last '.' outside brackets and quotes separates the schema.
    qsizetype dot = -1;
    QChar open;
    // open holds the quote character in effect, and a doubled closing character is skipped as part
    // of the name. "[a.b].c" finds the dot at 5, giving schema "a.b" and name "c".
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (!open.isNull()) {
            const QChar close = open == u'[' ? QChar(u']') : QChar(u'"');
            if (c == close && i + 1 < rest.size() && rest[i + 1] == close)
                ++i; // doubled: part of the name
            else if (c == close)
                open = QChar();
        } else if (c == u'[' || c == u'"') {
            open = c;
        } else if (c == u'.') {
            dot = i;
        }
    }
    if (dot >= 0)
        out.schema = unquoteIdentifier(rest.left(dot));
    // With no dot, dot + 1 is 0 and the whole rest is the name.
    out.name = unquoteIdentifier(rest.mid(dot + 1));
    if (out.name.isEmpty())
        throw DbError(QStringLiteral("Saklı yordam adı verilmemiş."));
    return out;
}

std::optional<Procedure> Dialect::procedureFromCatalog(const ProcedureName& name,
                                                       const std::vector<CatalogRow>& rows) const {
    std::optional<Procedure> proc;
    for (const CatalogRow& row : rows) {
        if (!sameProcedure(name, row))
            continue;
        // The first matching row fixes the schema. With no schema wanted and one name in two
        // schemas, the catalog's row order decides which one is used.
        if (!proc) {
            proc.emplace();
            proc->schema = row.schema;
            proc->name = baseName(row.procedure);
            proc->number = name.number;
            // A call is qualified only when the dialect asks for it and the catalog gave a schema.
            proc->qualified = qualifiesCalls(name) && !row.schema.isEmpty();
        } else if (row.schema.compare(proc->schema, Qt::CaseInsensitive) != 0) {
            continue; // the same name in another schema
        }
        // Output, return-value and result rows still establish the procedure but add no parameter.
        // A procedure with no inputs therefore gets an empty list, while no matching row at all
        // gives nullopt.
        if (row.columnType != SQL_PARAM_INPUT && row.columnType != SQL_PARAM_INPUT_OUTPUT)
            continue;
        ParamInfo p;
        p.name = callerParamName(row.column);
        p.type = columnType(row.dataType, row.typeName);
        // Only text parameters keep a size, and a negative catalog size becomes 0.
        p.size = p.type == DataType::Text ? std::max(row.columnSize, 0) : 0;
        proc->params.push_back(p);
        // These pushes keep the three lists in step. callStatement indexes serverNames and
        // typeNames by a position in params.
        proc->serverNames.push_back(row.column);
        proc->typeNames.push_back(row.typeName);
    }
    return proc;
}

DataType Dialect::columnType(int sqlType, const QString&) const {
    return dataTypeFromSql(sqlType);
}

std::unique_ptr<Dialect> makeSqlServerDialect() {
    return std::make_unique<SqlServerDialect>();
}

std::unique_ptr<Dialect> makePostgresDialect() {
    return std::make_unique<PostgresDialect>();
}

// SQL types outside this list become Unknown, and valueFromText then returns the text unchanged.
DataType dataTypeFromSql(int sqlType) {
    switch (sqlType) {
    case SQL_BIT:
        return DataType::Boolean;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return DataType::Integer;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return DataType::Decimal;
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
        return DataType::Float;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return DataType::Date;
    case SQL_TYPE_TIME:
    case SQL_TIME:
    case kSqlServerTime2:
        return DataType::Time;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return DataType::DateTime;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_GUID:
        return DataType::Text;
    default:
        return DataType::Unknown;
    }
}

std::optional<QString> parameterText(const QVariant& value) {
    // Invalid and null values both give no text.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        // Signed and unsigned types are widened separately, so a ULongLong above the signed range
        // keeps its digits.
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // Fixed notation: SQL Server reads no exponent into a decimal.
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    case QMetaType::QDate:
        // The form that SQL Server reads the same under every language setting.
        return value.toDate().toString(QStringLiteral("yyyyMMdd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    default:
        // Any other type, a QString for one, goes through QVariant::toString.
        return value.toString();
    }
}

namespace {

// "HH:mm:ss" with an optional fraction of any length.
QTime timeFromText(QStringView t) {
    // Positions 2 and 5 must be colons. A value that is not a number, or is out of range like
    // 25:00:00, gives an invalid QTime, which callers treat as unreadable.
    if (t.size() < 8 || t[2] != u':' || t[5] != u':')
        return {};
    bool okH = false, okM = false, okS = false;
    const int h = t.mid(0, 2).toInt(&okH);
    const int m = t.mid(3, 2).toInt(&okM);
    const int s = t.mid(6, 2).toInt(&okS);
    int ms = 0;
    if (t.size() > 9 && t[8] == u'.') {
        QString frac;
        for (qsizetype i = 9; i < t.size() && t[i].isDigit(); ++i)
            frac += t[i];
        // The fraction is padded or cut to three digits: ".7" gives 700 ms and ".123456" gives 123
        // ms. A '.' with no digits after it gives 0.
        ms = (frac + QStringLiteral("000")).left(3).toInt();
    }
    if (!okH || !okM || !okS)
        return {};
    return QTime(h, m, s, ms);
}

[[noreturn]] void unreadable(const QString& text, const QString& column) {
    throw DbError(QStringLiteral("'%1' sütununun değeri okunamadı: %2").arg(column, text));
}

} // namespace

QVariant valueFromText(const QString& text, DataType type, const QString& columnName) {
    // Only the trimmed text is parsed. The untouched text goes into error messages and is what the
    // default case returns.
    const QString t = text.trimmed();
    bool ok = false;
    switch (type) {
    case DataType::Integer: {
        const qlonglong n = t.toLongLong(&ok);
        if (!ok)
            unreadable(text, columnName);
        return QVariant(n);
    }
    case DataType::Float:
    case DataType::Decimal: {
        // Decimals are read into a double too, so they keep only a double's precision.
        const double d = t.toDouble(&ok); // QString::toDouble reads the C locale
        if (!ok)
            unreadable(text, columnName);
        return QVariant(d);
    }
    case DataType::Boolean: {
        const QString l = t.toLower();
        // The comparison is on the lower-cased text, so "TRUE" and "Yes" are read as true.
        if (l == u"1" || l == u"t" || l == u"true" || l == u"y" || l == u"yes")
            return QVariant(true);
        if (l == u"0" || l == u"f" || l == u"false" || l == u"n" || l == u"no")
            return QVariant(false);
        // unreadable never returns, so this case cannot fall into the next.
        unreadable(text, columnName);
    }
    case DataType::DateTime: {
        // The first ten characters must be an ISO date. Text of exactly ten characters gets
        // midnight, and longer text needs ' ' or 'T' at index 10 and a valid time after it.
        const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        const QTime tm = t.size() > 10 ? timeFromText(QStringView(t).mid(11)) : QTime(0, 0);
        if (!d.isValid() || !tm.isValid() || (t.size() > 10 && t[10] != u' ' && t[10] != u'T'))
            unreadable(text, columnName);
        return QVariant(QDateTime(d, tm));
    }
    case DataType::Date: {
        const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        if (!d.isValid())
            unreadable(text, columnName);
        return QVariant(d);
    }
    case DataType::Time: {
        const QTime tm = timeFromText(t);
        if (!tm.isValid())
            unreadable(text, columnName);
        return QVariant(tm);
    }
    default:
        // Text, Unknown and any other type keep the raw column text.
        return QVariant(text);
    }
}

} // namespace db::odbc
