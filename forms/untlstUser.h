/*
 * Declares the user list form, a TfrmlstMain built on a given db::Connection. It holds matching
 * pairs of pointers: one data field and one grid column for each list column.
 */
#pragma once
#include "forms/untlstMain.h"

namespace db {
class Connection;
}

// The user list, on the settings dialog's connection.
class TfrmlstUser : public TfrmlstMain {
    Q_OBJECT
  public:
    // The multi-select flag and the three field-name arguments are taken as given. The constructor
    // body is not part of this header.
    TfrmlstUser(QWidget* AOwner, db::Connection* AConnDB, bool AMultiSelect,
                const QString& AIndexFieldName, const QString& ASetFieldName,
                const QString& ASetFieldValue);

    // Data fields of the list. Each is matched by its name suffix to the grid column of the same
    // suffix below.
    grid::DataField* spListID;
    grid::DataField* spListAKTIF;
    grid::DataField* spListUSERCODE;
    grid::DataField* spListPASSWORD;
    grid::DataField* spListDESCRIPTION;
    grid::DataField* spListADMIN;
    grid::DataField* spListCREATEUSERCODE;
    grid::DataField* spListCHANGEDATE;
    grid::DataField* spListCHANGEUSERID;

    // Columns of the list's table view, in the same order and with the same suffixes as the data
    // fields above.
    grid::Column* grdListDBTableView1ID;
    grid::Column* grdListDBTableView1AKTIF;
    grid::Column* grdListDBTableView1USERCODE;
    grid::Column* grdListDBTableView1PASSWORD;
    grid::Column* grdListDBTableView1DESCRIPTION;
    grid::Column* grdListDBTableView1ADMIN;
    grid::Column* grdListDBTableView1CREATEUSERCODE;
    grid::Column* grdListDBTableView1CHANGEDATE;
    grid::Column* grdListDBTableView1CHANGEUSERID;
};
