/*
 * Panels are labels parented to the bar, which owns them; panels_ only indexes them, from 0 to
 * panelCount() minus one, and panel() checks the index with at().
 */
#pragma once
#include <QStatusBar>
#include <vector>

class QLabel;

namespace widgets {

// A status bar of fixed-width text panels.
class PanelStatusBar : public QStatusBar {
    Q_OBJECT
  public:
    explicit PanelStatusBar(QWidget* parent = nullptr);

    int addPanel(int width, const QString& text = {});
    int panelCount() const { return static_cast<int>(panels_.size()); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);
    QLabel* panel(int index) const { return panels_.at(static_cast<size_t>(index)); }

  private:
    std::vector<QLabel*> panels_;
};

} // namespace widgets
