#pragma once
#include "platform/db/connection.h"
#include "platform/db/stored_proc.h"

#include <QDialog>

namespace Ui {
class TfrmSettings;
}
namespace widgets {
template <typename T> class ComboItemObjects;
}
class TDepo;

// The settings dialog behind the access code: connection string, working depot, barcode
// port, user and report printer, kept in section "DB" of "Ayarlar.ini".
class TfrmSettings : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmSettings(QWidget* AOwner = nullptr);
    ~TfrmSettings() override;

    db::Connection ConnDB;
    db::StoredProc spDo{&ConnDB};

    // The depot record attached to an entry of cbxDepo.
    TDepo* DepoObject(int AIndex) const;

  public slots:
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void sBitBtn2Click(QObject* Sender);
    void btnCancelClick(QObject* Sender);
    void edtConnStrButtonClick(QObject* Sender);
    void edtUserCodeButtonClick(QObject* Sender);
    void edtUserIDChange(QObject* Sender);
    void btnSaveClick(QObject* Sender);

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void ConnectAndLoad();
    // edtConnStr shows the connection string with its password masked.
    void SetConnStr(const QString& AConnStr);
    QString ConnStr() const;

    Ui::TfrmSettings* ui;
    QString fConnStr;
    // The depot records of cbxDepo: replaced by each loading, freed with the dialog.
    widgets::ComboItemObjects<TDepo>* fDepots;
};

// The access code: DB/AYARSIFRE, or "40953617" when that key is empty.
QString SettingsAccessCode();

// Called by Kayıt after the keys are written; the real one restarts the program and does not
// return. Tests put an observer in its place.
extern void (*SettingsRestartProc)(bool ARestart);

// Creates the settings dialog without an owner and shows it modally.
void ShowSettingsDialogModal();
