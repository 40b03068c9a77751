/*
 * Declares the article list, with pointers to each field and column its constructor adds so that
 * code can reach them by name.
 */
#pragma once
#include "forms/untlstMain.h"

// The article list of the working depot.
class TfrmlstStok : public TfrmlstMain {
    Q_OBJECT
  public:
    TfrmlstStok(QWidget* AOwner, bool AMultiSelect, const QString& AIndexFieldName,
                const QString& ASetFieldName, const QString& ASetFieldValue);

    // The fields returned by AddListField, held by spList.
    grid::DataField* spListID;
    grid::DataField* spListBARKOD;
    grid::DataField* spListSTOKADI;
    grid::DataField* spListSTOKKODU;
    grid::DataField* spListBIRIMID;
    grid::DataField* spListBIRIM;
    grid::DataField* spListBIRIMCARPAN2;
    grid::DataField* spListALISKDV;
    grid::DataField* spListSATISKDV;
    grid::DataField* spListBARKODTIPID;
    grid::DataField* spListFIYAT;
    grid::DataField* spListBAKIYE;

    grid::Column* grdListDBTableView1ID;
    grid::Column* grdListDBTableView1BARKOD;
    grid::Column* grdListDBTableView1STOKADI;
    grid::Column* grdListDBTableView1STOKKODU;
    grid::Column* grdListDBTableView1BIRIMID;
    grid::Column* grdListDBTableView1BIRIM;
    grid::Column* grdListDBTableView1BIRIMCARPAN2;
    grid::Column* grdListDBTableView1ALISKDV;
    grid::Column* grdListDBTableView1SATISKDV;
    grid::Column* grdListDBTableView1BARKODTIPID;
    grid::Column* grdListDBTableView1FIYAT;
    grid::Column* grdListDBTableView1BAKIYE;

    // Hides the base version; it is reached only through the callback the constructor installs.
    void spListBeforeOpen(grid::ProcDataSet& DataSet);
};
