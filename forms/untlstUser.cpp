/*
 * Builds the user list on a connection the caller supplies. It names the stored procedure,
 * declares nine fields and one column for each field, with only USERCODE and DESCRIPTION visible,
 * and then runs Create. It installs no before-open step of its own, so the base one, with its
 * first-opening record limit, applies.
 */
#include "forms/untlstUser.h"

using grid::FieldType;

TfrmlstUser::TfrmlstUser(QWidget* AOwner, db::Connection* AConnDB, bool AMultiSelect,
                         const QString& AIndexFieldName, const QString& ASetFieldName,
                         const QString& ASetFieldValue)
    : TfrmlstMain(LayoutOnly{}, AOwner) {
    setObjectName(QStringLiteral("frmlstUser"));
    setWindowTitle(QStringLiteral("Kullanıcı Listesi"));
    UseSmallSearchBoxes();

    // Replaces the main connection set by the layout-only constructor. It must come before Create,
    // because FormCreate refreshes the parameters and opens the list on it.
    spList.setConnection(AConnDB);
    spList.setProcedureName(QStringLiteral("SP_USER_MAIN_LIST"));

    // The identifier is auto-increment and so read-only here; in the sub-list it becomes a plain
    // integer.
    spListID = AddListField(QStringLiteral("ID"), FieldType::AutoInc, 0, {}, false);
    spListAKTIF = AddListField(QStringLiteral("AKTIF"), FieldType::Boolean, 0, {}, false);
    spListUSERCODE = AddListField(QStringLiteral("USERCODE"), FieldType::String, 50,
                                  QStringLiteral("Kullanıcı Kodu"), true);
    spListPASSWORD = AddListField(QStringLiteral("PASSWORD"), FieldType::String, 20, {}, false);
    spListDESCRIPTION = AddListField(QStringLiteral("DESCRIPTION"), FieldType::String, 50,
                                     QStringLiteral("Kullanıcı Adı"), true);
    spListADMIN = AddListField(QStringLiteral("ADMIN"), FieldType::Boolean, 0, {}, false);
    spListCREATEUSERCODE =
        AddListField(QStringLiteral("CREATEUSERCODE"), FieldType::String, 50, {}, false);
    spListCHANGEDATE =
        AddListField(QStringLiteral("CHANGEDATE"), FieldType::DateTime, 0, {}, false);
    spListCHANGEUSERID =
        AddListField(QStringLiteral("CHANGEUSERID"), FieldType::Integer, 0, {}, false);

    // Widths are in pixels; the search boxes for USERCODE and DESCRIPTION take widths 80 and 120
    // when the procedure has those parameters.
    grdListDBTableView1ID = AddListColumn(QStringLiteral("ID"), false, 64);
    grdListDBTableView1AKTIF = AddListColumn(QStringLiteral("AKTIF"), false, 64);
    grdListDBTableView1USERCODE = AddListColumn(QStringLiteral("USERCODE"), true, 80);
    grdListDBTableView1PASSWORD = AddListColumn(QStringLiteral("PASSWORD"), false, 64);
    grdListDBTableView1DESCRIPTION = AddListColumn(QStringLiteral("DESCRIPTION"), true, 120);
    grdListDBTableView1ADMIN = AddListColumn(QStringLiteral("ADMIN"), false, 64);
    grdListDBTableView1CREATEUSERCODE = AddListColumn(QStringLiteral("CREATEUSERCODE"), false, 64);
    grdListDBTableView1CHANGEDATE = AddListColumn(QStringLiteral("CHANGEDATE"), false, 64);
    grdListDBTableView1CHANGEUSERID = AddListColumn(QStringLiteral("CHANGEUSERID"), false, 64);

    // Runs last, because Create builds the sub-list and the search boxes from the fields and
    // columns above.
    Create(AMultiSelect, AIndexFieldName, ASetFieldName, ASetFieldValue);
}
