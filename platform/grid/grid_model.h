#pragma once
#include <QAbstractTableModel>
#include <QPointer>
#include <vector>

namespace grid {

class DataGridView;
class DataSet;

// The rows of a data set as a table model for a grid view: one model column per view column,
// rows made available in batches as the view scrolls (canFetchMore / fetchMore).
class GridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int kBatchSize = 256;
    static constexpr const char* kRowsMimeType = "application/x-pilvonex-grid-rows";

    explicit GridModel(DataGridView* view);

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return dataSet_; }
    // Binds the view's columns to fields again and starts over with the first batch.
    void reload();
    // Makes the rows up to and including row available.
    void fetchTo(int row);
    // Makes every row of the data set available, waiting for the rest of its rows.
    void fetchAll();
    int fieldOfColumn(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

  private:
    void bindColumns();
    void onRecordsInserted(int first, int last);
    void onRecordsRemoved(int first, int last);

    DataGridView* view_;
    QPointer<DataSet> dataSet_;
    std::vector<int> fieldOfColumn_;
    int fetched_ = 0;
};

} // namespace grid
