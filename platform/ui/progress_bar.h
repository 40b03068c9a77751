#pragma once
#include <QProgressBar>

namespace widgets {

// A progress bar whose empty range (0 … 0) shows an empty bar instead of a busy indicator.
class ProgressBar : public QProgressBar {
    Q_OBJECT
  public:
    explicit ProgressBar(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace widgets
