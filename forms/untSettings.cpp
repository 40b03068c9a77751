/*
 * The settings dialog has its own connection and stored procedure. On each program-initiated show,
 * FormShow reads the stored connection string and test-opens the database; on success,
 * ConnectAndLoad fills printers, depots and user and enables the lower panel. The settings panel
 * stays hidden until the typed password equals SettingsAccessCode. Saving always writes the
 * connection string, writes the other keys only when the lower panel was enabled, then calls
 * SettingsRestartProc. The edit shows the connection string with its password masked, while
 * fConnStr keeps the real text.
 */
#include "forms/untSettings.h"

#include "core/settings.h"
#include "core/untGeneral.h"
#include "forms/printer_choice.h"
#include "forms/untlstUser.h"
#include "platform/ui/application.h"
#include "platform/ui/combo_item_objects.h"
#include "platform/ui/connection_dialog.h"
#include "platform/ui/handler.h"
#include "platform/ui/message_box.h"
#include "platform/ui/typed_length.h"
#include "platform/ui/window.h"
#include "ui_untSettings.h"

#include <QKeyEvent>
#include <QPushButton>
#include <memory>

// A captureless lambda converts to the plain function pointer, which can later be reassigned.
void (*SettingsRestartProc)(bool ARestart) = [](bool ARestart) { RestartApplication(ARestart); };

QString SettingsAccessCode() {
    const QString code = settings::read(settings::kAyarSifre);
    // An empty key falls back to the built-in code, so the access code can never be empty.
    return code.isEmpty() ? QStringLiteral("40953617") : code;
}

TfrmSettings::TfrmSettings(QWidget* AOwner) : QDialog(AOwner), ui(new Ui::TfrmSettings) {
    ui->setupUi(this);
    fDepots = new widgets::ComboItemObjects<TDepo>(ui->cbxDepo);
    setObjectName(QStringLiteral("frmSettings"));
    widgets::makeFixedDialogWindow(this, QSize(224, 282), false);
    // The settings panel stays hidden until sBitBtn2Click accepts the code.
    ui->pnlSettings->setVisible(false);
    // The barcode port edit accepts at most four typed characters.
    widgets::limitTypedLength(ui->edtBarkodPort, 4);

    widgets::connectHandler(ui->sBitBtn2, &QPushButton::clicked, this,
                            &TfrmSettings::sBitBtn2Click);
    widgets::connectHandler(ui->sBitBtn1, &QPushButton::clicked, this,
                            &TfrmSettings::btnCancelClick);
    widgets::connectHandler(ui->btnCancel, &QPushButton::clicked, this,
                            &TfrmSettings::btnCancelClick);
    widgets::connectHandler(ui->btnSave, &QPushButton::clicked, this, &TfrmSettings::btnSaveClick);
    widgets::connectHandler(ui->edtConnStr, &widgets::ComboEdit::buttonClicked, this,
                            &TfrmSettings::edtConnStrButtonClick);
    widgets::connectHandler(ui->edtUserCode, &widgets::ComboEdit::buttonClicked, this,
                            &TfrmSettings::edtUserCodeButtonClick);
    widgets::connectHandler(ui->edtUserID, &QLineEdit::textChanged, this,
                            &TfrmSettings::edtUserIDChange);

    // FormCreate is called directly here, not through a signal.
    FormCreate(this);
    widgets::pinToTopLeft(this);
}

TfrmSettings::~TfrmSettings() {
    // The procedure is closed before the connection it was built over.
    spDo.close();
    ConnDB.close();
    delete ui;
}

TDepo* TfrmSettings::DepoObject(int AIndex) const {
    return fDepots->object(AIndex);
}

void TfrmSettings::SetConnStr(const QString& AConnStr) {
    fConnStr = AConnStr;
    ui->edtConnStr->setText(widgets::maskConnectionPassword(AConnStr));
    ui->edtConnStr->setCursorPosition(0); // shows the start, as a Windows edit does
}

QString TfrmSettings::ConnStr() const {
    // The real string is rebuilt from the masked edit text and the kept fConnStr, so the password
    // is never shown in the edit.
    return widgets::unmaskConnectionPassword(ui->edtConnStr->text(), fConnStr);
}

void TfrmSettings::FormCreate(QObject* /*Sender*/) {
    move(0, 0);
}

void TfrmSettings::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // An error of a stored procedure ends the handler with the default error message.
    try {
        FormShow(this);
    } catch (const std::exception& e) {
        widgets::showDefaultError(e);
    }
}

void TfrmSettings::FormShow(QObject* /*Sender*/) {
    SetConnStr(settings::read(settings::kConnStr));
    try {
        ConnDB.close();
        ConnDB.setConnectionString(ConnStr());
        ConnDB.open();
    } catch (...) {
        return; // silent: the lower panel stays disabled and empty
    }
    widgets::setTextWhole(ui->edtBarkodPort, settings::read(settings::kBarkodPort));
    // ConnectAndLoad opens the connection again itself, after loading printers.
    ConnectAndLoad();
}

void TfrmSettings::ConnectAndLoad() {
    // 1. printers
    loadStoredPrinterChoice(ui->cbxPrinter);

    // 2. connection
    try {
        ConnDB.close();
        ConnDB.setConnectionString(ConnStr());
        ConnDB.open();
    } catch (...) {
        widgets::showInformationFor(this, QStringLiteral("Veri Tabanına Bağlanılamadı.!"));
        // After a failure the depots and user stay as they were and pnlOther keeps its state, so a
        // dialog that never connected saves none of those keys.
        return;
    }

    // 3. depots; the last row whose ID reads as the stored text is selected
    spDo.close();
    spDo.setProcedureName(QStringLiteral("SP_DEPO_MAIN_LIST;1"));
    spDo.refreshParameters();
    spDo.open();
    fDepots->clear();
    const QString depoId = settings::read(settings::kDepoId);
    int index = 0;
    for (spDo.first(); !spDo.eof(); spDo.next()) {
        fDepots->addItem(spDo.fieldByName(u"DEPOKODU").asString(),
                         std::make_unique<TDepo>(spDo.fieldByName(u"ID").asInteger(),
                                                 spDo.fieldByName(u"SUBEID").asInteger(),
                                                 spDo.fieldByName(u"MASRAFMERKEZIID").asInteger(),
                                                 QString(), QString()));
        // With stored "5" and rows whose IDs are 3, 5, 5, the third entry is selected. With no
        // match the index stays 0, the first depot, and an empty list gives -1.
        if (spDo.fieldByName(u"ID").asString() == depoId)
            index = ui->cbxDepo->count() - 1;
    }
    spDo.close();
    ui->cbxDepo->setCurrentIndex(index < ui->cbxDepo->count() ? index : -1);

    // 4. user; a changed ID looks the code up
    ui->edtUserID->setText(settings::read(settings::kUserId));

    // 5.
    ui->pnlOther->setEnabled(true);
}

void TfrmSettings::sBitBtn2Click(QObject* /*Sender*/) {
    // The comparison is exact; a wrong code does nothing and shows no message.
    if (ui->edtPass->text() != SettingsAccessCode())
        return;
    ui->pnlSettings->setVisible(true);
    ui->pnlSettings->raise();
}

void TfrmSettings::btnCancelClick(QObject* /*Sender*/) {
    reject();
}

void TfrmSettings::edtConnStrButtonClick(QObject* /*Sender*/) {
    // The edited string is kept and the full load runs again, so the depots come from the new
    // database.
    SetConnStr(widgets::editConnectionString(ui->sPanel1, ConnStr()));
    ConnectAndLoad();
}

void TfrmSettings::edtUserCodeButtonClick(QObject* /*Sender*/) {
    std::unique_ptr<TfrmlstUser> list(
        new TfrmlstUser(this, &ConnDB, false, QString(), QString(), QString()));
    list->SetParameters(ui->edtUserID, QStringLiteral("ID"), ui->edtUserCode,
                        QStringLiteral("USERCODE"));
    widgets::execModal(list.get());
}

void TfrmSettings::edtUserIDChange(QObject* /*Sender*/) {
    const QString id = ui->edtUserID->text();
    // An empty ID leaves the shown user code as it is.
    if (id.isEmpty())
        return;
    spDo.close();
    spDo.setProcedureName(QStringLiteral("SP_USER_MAIN_LIST;1"));
    spDo.refreshParameters();
    spDo.paramByName(u"@ID").setAsString(id);
    spDo.open();
    ui->edtUserCode->setText(spDo.fieldByName(u"USERCODE").asString());
    spDo.close();
}

void TfrmSettings::btnSaveClick(QObject* /*Sender*/) {
    if (!widgets::confirmFor(this, QStringLiteral("Kaydetmek istiyor musunuz?")))
        return;
    // The connection string is written even when the lower panel stayed disabled, such as after a
    // failed connection.
    settings::write(settings::kConnStr, ConnStr());
    if (ui->pnlOther->isEnabled()) {
        // The depot is written only when one is selected; with no selection the stored depot is
        // kept.
        if (ui->cbxDepo->count() > 0 && ui->cbxDepo->currentIndex() >= 0)
            settings::write(settings::kDepoId,
                            QString::number(DepoObject(ui->cbxDepo->currentIndex())->DepoID()));
        settings::write(settings::kBarkodPort, ui->edtBarkodPort->text());
        settings::write(settings::kUserId, ui->edtUserID->text());
        storePrinterChoice(ui->cbxPrinter);
    }
    SettingsRestartProc(true);
}

void TfrmSettings::keyPressEvent(QKeyEvent* event) {
    // Neither panel has a cancel button: Esc does nothing.
    if (event->key() == Qt::Key_Escape) {
        // Skipping QDialog's handler keeps Esc from rejecting the dialog.
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowSettingsDialogModal() {
    // The dialog lives on the stack and is destroyed when execModal returns.
    TfrmSettings dialog(nullptr);
    widgets::execModal(&dialog);
}
