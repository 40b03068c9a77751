/*
 * The main window's construction wires its widgets to handlers, then FormCreate loads printers and
 * label types. A scan runs in two steps: Enter in the barcode edit finds the article and writes
 * its ID into edtStokID, and the change of that ID fetches the article through spDo, prints one
 * label and clears the ID again; the list button fills the ID from a picker instead. Saving stores
 * the printer choice and closes. Closing frees the label-type objects and shared records, then
 * deletes the window. An application-wide event filter ends the program on a regional-settings
 * change.
 */
#include "forms/untMain.h"

#include "core/dmMain.h"
#include "core/startup.h"
#include "core/untGeneral.h"
#include "forms/printer_choice.h"
#include "forms/untFrameDovrane.h"
#include "forms/untFrameSettings.h"
#include "forms/untlstStok.h"
#include "platform/os/regional.h"
#include "platform/os/strtoint.h"
#include "platform/ui/application.h"
#include "platform/ui/combo_item_objects.h"
#include "platform/ui/handler.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "printing/print_error.h"
#include "printing/untLabelPrint.h"
#include "ui_untMain.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(QWidget* AOwner)
    : QWidget(AOwner), spDo(&dmdPrj->ConnMain), ui(new Ui::TfrmMain) {
    ui->setupUi(this);
    // fLabelTypes pairs each item of the label-type box with a TID object, which LabelTypeObject
    // returns by index.
    fLabelTypes = new widgets::ComboItemObjects<TID>(ui->cbxBarkodEtiketTipi);
    setObjectName(QStringLiteral("frmMain"));
    widgets::makeFixedDialogWindow(this, QSize(224, 282), true);
    ui->edtSatisFiyat->setDisplayFormat(QStringLiteral("0,.##"));
    ui->edtSatisFiyat->setDecimalPlaces(2);

    // Both frame bars build their frames through these callbacks, which create a frame only when
    // none was handed back before.
    ui->sFrameBar1->addItem(QStringLiteral("Program Ayarları"),
                            [this](QObject* s, QWidget*& f) { sFrameBar1Items0CreateFrame(s, f); });
    ui->fbIletisim->addItem(QStringLiteral("İletişim Bilgileri"),
                            [this](QObject* s, QWidget*& f) { sFrameBar2Items0CreateFrame(s, f); });

    widgets::connectHandler(ui->btnSave, &QPushButton::clicked, this, &TfrmMain::btnSaveClick);
    widgets::connectHandler(ui->edtBarkod, &widgets::ComboEdit::keyDown, this,
                            &TfrmMain::edtBarkodKeyDown);
    widgets::connectHandler(ui->edtBarkod, &widgets::ComboEdit::buttonClicked, this,
                            &TfrmMain::edtBarkodButtonClick);
    widgets::connectHandler(ui->edtStokID, &QLineEdit::textChanged, this,
                            &TfrmMain::edtStokIDChange);
    // The filter is installed on the application object so that LocaleChange events sent to it
    // reach eventFilter.
    QCoreApplication::instance()->installEventFilter(this);

    // An error in the creation handler is shown; the window is still created.
    try {
        FormCreate(this);
    } catch (const std::exception& e) {
        widgets::showDefaultError(e);
    }
    // Only the operator's page changes: bound after the creation handler.
    widgets::connectHandler(ui->pgMain, &QTabWidget::currentChanged, this, &TfrmMain::pgMainChange);
    widgets::pinToTopLeft(this);
}

TfrmMain::~TfrmMain() {
    // The global is cleared only when it points at this window, so deleting some other instance
    // leaves it untouched.
    if (frmMain == this)
        frmMain = nullptr;
    delete ui;
}

TID* TfrmMain::LabelTypeObject(int AIndex) const {
    return fLabelTypes->object(AIndex);
}

void TfrmMain::FormCreate(QObject* /*Sender*/) {
    // Position
    move(0, 0);

    // Printers and the stored choice
    loadStoredPrinterChoice(ui->cbxPrinter);

    // First page
    ui->pgMain->setCurrentIndex(0);

    // Caption
    setWindowTitle(windowTitle() + QStringLiteral(" [") + (Depo ? Depo->DepoCode() : QString()) +
                   QStringLiteral("]"));

    // Label types
    db::StoredProc& sp = dmdPrj->spDo;
    // This uses the data module's procedure, not the window's spDo; it is closed first so that its
    // name and parameters are replaced on a closed dataset.
    sp.close();
    sp.setProcedureName(QStringLiteral("SP_STOK_BARKOD_ETIKET_LIST;1"));
    sp.refreshParameters();
    sp.open();
    // With no rows the label-type box gets no items and no selection.
    if (sp.recordCount() > 0) {
        for (sp.first(); !sp.eof(); sp.next()) {
            fLabelTypes->addItem(sp.fieldByName(u"ETIKETADI").asString(),
                                 std::make_unique<TID>(sp.fieldByName(u"ID").asString()));
        }
        sp.close();
        // The first label type is selected, because edtStokIDChange reads the current index at
        // each print.
        ui->cbxBarkodEtiketTipi->setCurrentIndex(0);
    }
}

void TfrmMain::FormShow(QObject* /*Sender*/) {
    ui->edtBarkod->setFocus();
}

void TfrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only shows caused by the program itself run FormShow; a window restored by the window system
    // does not refocus the barcode edit.
    if (!event->spontaneous())
        FormShow(this);
}

void TfrmMain::pgMainChange(QObject* /*Sender*/) {
    if (ui->pgMain->currentIndex() == 2)
        ui->fbIletisim->openItem(0, true);
}

void TfrmMain::sFrameBar1Items0CreateFrame(QObject* Sender, QWidget*& Frame) {
    // A frame is created only for a button sender and only once; a frame that already exists is
    // kept.
    if (qobject_cast<QPushButton*>(Sender) && !Frame)
        Frame = new TFrameSettings(nullptr);
}

void TfrmMain::sFrameBar2Items0CreateFrame(QObject* Sender, QWidget*& Frame) {
    if (qobject_cast<QPushButton*>(Sender) && !Frame)
        Frame = new TFrameDovrane(nullptr);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange) {
        // Regional data is reloaded first so that SeparatorsEqual compares the new values.
        os::reloadRegionalSettings();
        ApplicationEvents1SettingChange(watched);
    }
    // The event is not consumed; it still reaches its normal receiver.
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::ApplicationEvents1SettingChange(QObject* /*Sender*/) {
    // The program ends only when SeparatorsEqual returns true; any other change is ignored.
    if (!SeparatorsEqual())
        return;
    widgets::showInformationAt(RegionalMessageText(), 1, 100);
    // exit, not quit: quit would close the windows and run their close handlers
    QCoreApplication::exit(0);
}

void TfrmMain::btnSaveClick(QObject* /*Sender*/) {
    storePrinterChoice(ui->cbxPrinter);
    close();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // caHide is the default that FormClose may change. The event is accepted in either case, and
    // caFree adds deletion once pending events are done.
    TCloseAction action = TCloseAction::caHide;
    FormClose(this, action);
    event->accept();
    if (action == TCloseAction::caFree)
        deleteLater();
}

void TfrmMain::FormClose(QObject* /*Sender*/, TCloseAction& Action) {
    fLabelTypes->freeObjects();
    FreeSharedRecords();
    Action = TCloseAction::caFree;
}

void TfrmMain::edtBarkodKeyDown(QObject* /*Sender*/, int& Key, Qt::KeyboardModifiers /*Shift*/) {
    // Only Return or keypad Enter starts a lookup; blank or whitespace-only text is ignored.
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter)
        return;
    if (TrimText(ui->edtBarkod->text()).isEmpty())
        return;
    const TBarkodGramaj found = FindStokByCode(ui->edtBarkod->text());
    // An empty Barkod in the result means no article matched; the text is selected so that the
    // next scan replaces it.
    if (found.Barkod.isEmpty()) {
        widgets::showInformationFor(this, QStringLiteral("Ürün Bulunamadı.!"));
        ui->edtBarkod->setFocus();
        ui->edtBarkod->selectAll();
        return;
    }
    // Setting the ID fires edtStokIDChange, which fetches the article and prints it.
    ui->edtStokID->setText(found.StokID);
}

void TfrmMain::edtStokIDChange(QObject* /*Sender*/) {
    // Clearing the ID at the end re-enters this handler with empty text, which stops here.
    if (ui->edtStokID->text().isEmpty())
        return;
    try {
        spDo.close();
        spDo.setProcedureName(QStringLiteral("SP_STOK_MAIN_EL_TERMINALI_BROWSE;1"));
        spDo.refreshParameters();
        // Depo has to be set, because its DepoID is sent together with the article ID.
        spDo.paramByName(u"@DEPOID").setAsInteger(Depo->DepoID());
        spDo.paramByName(u"@ID").setAsString(ui->edtStokID->text());
        spDo.open();
        ui->edtBarkod->setText(spDo.fieldByName(u"STOKKODU").asString());
        ui->edtStokAdi->setText(spDo.fieldByName(u"STOKADI").asString());
        ui->edtSatisFiyat->setValue(spDo.fieldByName(u"FIYAT").asFloat());
        ui->edtBarkodTipID->setText(spDo.fieldByName(u"BARKODTIPID").asString());
        spDo.close();

        // With three label types, index 3 or -1 (no selection) throws the list error before
        // anything is printed.
        const int etiket = ui->cbxBarkodEtiketTipi->currentIndex();
        if (etiket < 0 || etiket >= ui->cbxBarkodEtiketTipi->count())
            throw PrintError(QStringLiteral("Liste indeksi sınırların dışında (%1)").arg(etiket));
        const QString etiketID = LabelTypeObject(etiket)->ID();
        // The label ID text must read as an integer: "7" passes, while "7a" throws.
        const auto etiketNo = os::tryStrToInt(etiketID);
        if (!etiketNo)
            throw PrintError(QStringLiteral("'%1' geçerli bir tam sayı değil").arg(etiketID));

        QString msg;
        // The barcode type falls back to 0 when edtBarkodTipID is not a number. The printer is
        // passed by its position in cbxPrinter, which is -1 when none is selected.
        PrintBarcodeLabel(ui->edtBarkod->text(), StrToIntDef(ui->edtBarkodTipID->text(), 0),
                          *etiketNo, 1, ui->edtSatisFiyat->value(), 0,
                          ui->cbxPrinter->currentIndex(), msg);
        // PrintBarcodeLabel reports through msg; a non-empty message is only shown and does not
        // stop the flow.
        if (!msg.isEmpty())
            widgets::showInformationFor(this, msg);
    } catch (...) {
        // The identifier is cleared on every way out, so that the same article scanned again
        // starts a new road; the error still reaches the default error message.
        ui->edtStokID->clear();
        throw;
    }
    // The ID is cleared so that scanning the same article again fires the change; setText with
    // unchanged text would emit no textChanged.
    ui->edtStokID->clear();
    ui->edtBarkod->setFocus();
    ui->edtBarkod->selectAll();
}

void TfrmMain::edtBarkodButtonClick(QObject* /*Sender*/) {
    {
        // Freed whatever its result, also when the scan road stops with an error.
        std::unique_ptr<TfrmlstStok> frm(
            new TfrmlstStok(nullptr, false, QString(), QString(), QString()));
        // Only an accepted pick writes the ID, which starts the same fetch-and-print as a scan.
        if (widgets::execModal(frm.get()) == QDialog::Accepted)
            ui->edtStokID->setText(frm->csSubList.currentText(u"ID"));
    }
    ui->edtBarkod->selectAll();
    ui->edtBarkod->setFocus();
}
