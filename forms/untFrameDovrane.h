#pragma once
#include <QFrame>

class QLabel;

// The contact frame: one picture, centred.
class TFrameDovrane : public QFrame {
    Q_OBJECT
  public:
    explicit TFrameDovrane(QWidget* AOwner = nullptr);
    QLabel* Image1;
};
