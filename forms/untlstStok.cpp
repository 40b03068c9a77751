/*
 * Builds the article list for the working depot. It names the stored procedure, declares twelve
 * fields and one column for each field, with only BARKOD and STOKADI visible, and then runs
 * Create. Each opening also passes the depot identifier to the procedure through its own
 * before-open step.
 */
#include "forms/untlstStok.h"

#include "core/untGeneral.h"

using grid::FieldType;

TfrmlstStok::TfrmlstStok(QWidget* AOwner, bool AMultiSelect, const QString& AIndexFieldName,
                         const QString& ASetFieldName, const QString& ASetFieldValue)
    : TfrmlstMain(LayoutOnly{}, AOwner) {
    setObjectName(QStringLiteral("frmlstStok"));
    setWindowTitle(QStringLiteral("Stok Listesi"));
    // Must come before Create, because FormCreate copies edtDefault's height and font into the
    // search boxes.
    UseSmallSearchBoxes();

    spList.setProcedureName(QStringLiteral("SP_STOK_MAIN_EL_TERMINALI_BROWSE;1"));
    // Replaces the base callback so the override below runs; spListBeforeOpen is not virtual.
    spList.setBeforeOpen([this](grid::ProcDataSet& DataSet) { spListBeforeOpen(DataSet); });

    // The identifier is auto-increment and so read-only here; in the sub-list it becomes a plain
    // integer.
    spListID = AddListField(QStringLiteral("ID"), FieldType::AutoInc, 0, {}, false);
    spListBARKOD = AddListField(QStringLiteral("BARKOD"), FieldType::String, 20,
                                QStringLiteral("Barkod"), true);
    spListSTOKADI = AddListField(QStringLiteral("STOKADI"), FieldType::String, 50,
                                 QStringLiteral("Stok Adı"), true);
    spListSTOKKODU = AddListField(QStringLiteral("STOKKODU"), FieldType::String, 20, {}, false);
    spListBIRIMID = AddListField(QStringLiteral("BIRIMID"), FieldType::Integer, 0, {}, false);
    spListBIRIM = AddListField(QStringLiteral("BIRIM"), FieldType::String, 10, {}, false);
    spListBIRIMCARPAN2 =
        AddListField(QStringLiteral("BIRIMCARPAN2"), FieldType::FmtBcd, 6, {}, false);
    spListBIRIMCARPAN2->precision = 21;
    spListALISKDV = AddListField(QStringLiteral("ALISKDV"), FieldType::Bcd, 2, {}, false);
    spListALISKDV->precision = 4;
    spListSATISKDV = AddListField(QStringLiteral("SATISKDV"), FieldType::Bcd, 2, {}, false);
    spListSATISKDV->precision = 4;
    spListBARKODTIPID =
        AddListField(QStringLiteral("BARKODTIPID"), FieldType::Integer, 0, {}, false);
    spListFIYAT = AddListField(QStringLiteral("FIYAT"), FieldType::FmtBcd, 6, {}, false);
    spListFIYAT->precision = 21;
    spListFIYAT->readOnly = true;
    spListBAKIYE = AddListField(QStringLiteral("BAKIYE"), FieldType::FmtBcd, 6, {}, false);
    spListBAKIYE->precision = 21;

    // Widths are in pixels: Create copies them into the fields, and the search boxes for BARKOD
    // and STOKADI take widths 76 and 128.
    grdListDBTableView1ID = AddListColumn(QStringLiteral("ID"), false, 64);
    grdListDBTableView1BARKOD = AddListColumn(QStringLiteral("BARKOD"), true, 76);
    grdListDBTableView1STOKADI = AddListColumn(QStringLiteral("STOKADI"), true, 128);
    grdListDBTableView1STOKKODU = AddListColumn(QStringLiteral("STOKKODU"), false, 64);
    grdListDBTableView1BIRIMID = AddListColumn(QStringLiteral("BIRIMID"), false, 64);
    grdListDBTableView1BIRIM = AddListColumn(QStringLiteral("BIRIM"), false, 64);
    grdListDBTableView1BIRIMCARPAN2 = AddListColumn(QStringLiteral("BIRIMCARPAN2"), false, 64);
    grdListDBTableView1ALISKDV = AddListColumn(QStringLiteral("ALISKDV"), false, 64);
    grdListDBTableView1SATISKDV = AddListColumn(QStringLiteral("SATISKDV"), false, 64);
    grdListDBTableView1BARKODTIPID = AddListColumn(QStringLiteral("BARKODTIPID"), false, 64);
    grdListDBTableView1FIYAT = AddListColumn(QStringLiteral("FIYAT"), false, 64);
    grdListDBTableView1BAKIYE = AddListColumn(QStringLiteral("BAKIYE"), false, 64);

    // Runs last, because Create builds the sub-list and the search boxes from the fields and
    // columns added above.
    Create(AMultiSelect, AIndexFieldName, ASetFieldName, ASetFieldValue);
}

void TfrmlstStok::spListBeforeOpen(grid::ProcDataSet& DataSet) {
    // The base step keeps the first-opening record limit; @DEPOID is then set on every opening
    // from the current depot.
    TfrmlstMain::spListBeforeOpen(DataSet);
    DataSet.paramByName(u"@DEPOID").setAsInteger(Depo->DepoID());
}
