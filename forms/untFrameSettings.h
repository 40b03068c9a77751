#pragma once
#include <QFrame>

// The settings frame of the main window's "Ayarlar" page.
class TFrameSettings : public QFrame {
    Q_OBJECT
  public:
    explicit TFrameSettings(QWidget* AOwner = nullptr);
};
