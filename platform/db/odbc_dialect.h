#pragma once
#include "platform/db/types.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

// The parts of the ODBC backend that differ between SQL Server (FreeTDS) and PostgreSQL
// (psqlODBC): finding a procedure's parameters in the catalog, the call statement and the
// reading of column types. Pure functions of their input, so that the statements can be
// checked without a server.
namespace db::odbc {

// A procedure name as callers write it: "NAME", "NAME;1", "dbo.NAME;2", "[dbo].[NAME]".
struct ProcedureName {
    QString schema; // empty when not given
    QString name;
    int number = 1;
};
// Throws DbError for an empty name or a bad procedure number.
ProcedureName parseProcedureName(const QString& text);

// One row of SQLProcedureColumns, read by position.
struct CatalogRow {
    QString schema;
    QString procedure;
    QString column;
    int columnType = 0; // SQL_PARAM_INPUT, SQL_RETURN_VALUE, SQL_RESULT_COL ...
    int dataType = 0;   // SQL type
    QString typeName;
    int columnSize = 0;
};

// What the backend keeps of a procedure between the refresh and the call.
struct Procedure {
    QString schema; // as the catalog spells them
    QString name;
    int number = 1;
    bool qualified = false;           // the call names the schema
    std::vector<ParamInfo> params;    // names as callers use them ("@ID")
    std::vector<QString> serverNames; // the server's own parameter names
    std::vector<QString> typeNames;   // the server's type names
};

// A statement with '?' markers and the texts bound to them in order; nullopt binds NULL.
struct CallStatement {
    QString sql;
    std::vector<std::optional<QString>> values;
};

class Dialect {
  public:
    virtual ~Dialect() = default;
    virtual QString serverName() const = 0;
    // The names to ask the catalog for.
    virtual ProcedureName catalogQuery(const ProcedureName& name) const { return name; }
    // The procedure's input parameters out of the catalog's rows (which may hold other
    // procedures: the catalog treats '_' as a wildcard); nullopt when it is not there.
    virtual std::optional<Procedure>
    procedureFromCatalog(const ProcedureName& name, const std::vector<CatalogRow>& rows) const;
    // The call passing only the given parameters; the others take the procedure's defaults.
    virtual CallStatement callStatement(const Procedure& proc,
                                        const std::vector<BoundParam>& params) const = 0;
    // The field type of a result column.
    virtual DataType columnType(int sqlType, const QString& typeName) const;
    // Whether a failed call's diagnostic says that the parameters passed do not fit the
    // procedure (a parameter added, dropped, renamed or of another type).
    virtual bool parameterMismatch(const QString& sqlState, int nativeError) const = 0;
    // Whether calls are prepared once per session and executed again (the server then keeps
    // their plans) rather than sent as text each time.
    virtual bool preparesCalls() const = 0;

  protected:
    virtual bool sameProcedure(const ProcedureName& wanted, const CatalogRow& row) const = 0;
    virtual QString baseName(const QString& catalogName) const { return catalogName; }
    virtual bool qualifiesCalls(const ProcedureName& wanted) const = 0;
    virtual QString callerParamName(const QString& serverName) const = 0;
};

std::unique_ptr<Dialect> makeSqlServerDialect();
std::unique_ptr<Dialect> makePostgresDialect();

// A value as the text sent to the server, in the C locale; nullopt for null.
std::optional<QString> parameterText(const QVariant& value);
// A column's text as the value of its field type, read in the C locale. Throws DbError.
QVariant valueFromText(const QString& text, DataType type, const QString& columnName);
DataType dataTypeFromSql(int sqlType);

} // namespace db::odbc
