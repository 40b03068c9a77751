#pragma once
#include <QFrame>

class QPushButton;

// The settings frame of the main window's "Ayarlar" page: opens the settings dialog.
class TFrameSettings : public QFrame {
    Q_OBJECT
  public:
    explicit TFrameSettings(QWidget* AOwner = nullptr);
    QPushButton* btnSettings;

  public slots:
    void btnSettingsClick(QObject* Sender);
};
