#pragma once
#include "platform/db/stored_proc.h"

#include <QWidget>
#include <memory>

namespace Ui {
class TfrmMain;
}
namespace widgets {
template <typename T> class ComboItemObjects;
}
class TID;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

// The operator's working window: scan, label type, printer, print.
class TfrmMain : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmMain(QWidget* AOwner = nullptr);
    ~TfrmMain() override;

    db::StoredProc spDo;

    // The label type attached to an item of cbxBarkodEtiketTipi.
    TID* LabelTypeObject(int AIndex) const;

  public slots:
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormClose(QObject* Sender, TCloseAction& Action);
    void pgMainChange(QObject* Sender);
    void sFrameBar1Items0CreateFrame(QObject* Sender, QWidget*& Frame);
    void sFrameBar2Items0CreateFrame(QObject* Sender, QWidget*& Frame);
    void ApplicationEvents1SettingChange(QObject* Sender);
    void btnSaveClick(QObject* Sender);
    void edtBarkodKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void edtStokIDChange(QObject* Sender);
    void edtBarkodButtonClick(QObject* Sender);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Ui::TfrmMain* ui;
    // The label types of cbxBarkodEtiketTipi: created by FormCreate, freed by FormClose.
    widgets::ComboItemObjects<TID>* fLabelTypes;
};

extern TfrmMain* frmMain;
