#pragma once
#include <QDialog>
#include <functional>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

namespace widgets {

// The connection-properties dialog: edits an OLE DB connection string through its provider
// (SQL Server, ODBC, the embedded SQLite database), server, database, user and password. Keys
// that it does not show are kept where they stand.
class ConnectionDialog : public QDialog {
    Q_OBJECT
  public:
    enum class Provider { SqlServer, Odbc, Sqlite, Other };

    explicit ConnectionDialog(const QString& connectionString, QWidget* parent = nullptr);

    // The string built from the fields, password included.
    QString connectionString() const;
    Provider provider() const;

  public slots:
    // Connects with the built string and reports success or the error's text.
    void testConnection();

  private:
    void showProviderFields();

    QString original_;
    QString providerText_; // as read, kept while its provider stays chosen
    Provider loadedProvider_;
    QFormLayout* form_;
    QComboBox* cbxProvider_;
    QLineEdit* edtServer_;
    QLineEdit* edtDatabase_;
    QLineEdit* edtDsn_;
    QLineEdit* edtOdbc_;
    QLineEdit* edtFile_;
    QLineEdit* edtUser_;
    QLineEdit* edtPassword_;
    QPushButton* btnTest_;
};

// Edits a connection string: the new string when the operator confirms, `current` unchanged
// otherwise; *accepted (when given) tells which.
using ConnectionEditor =
    std::function<QString(QWidget* parent, const QString& current, bool* accepted)>;

// Runs the connection editor in place: by default the dialog above, shown modally.
QString editConnectionString(QWidget* parent, const QString& current, bool* accepted = nullptr);
// Tests put their own editor in place; an empty one restores the dialog.
void setConnectionEditor(ConnectionEditor editor);

// A connection string for showing: the values of its "Password" and "PWD" keys replaced by
// a mask. A string without a password comes back unchanged.
QString maskConnectionPassword(const QString& text);
// The string that `shown`, a possibly edited masked form of `real`, stands for: a password
// that still reads as the mask is real's password. A string without the mask is taken as is.
QString unmaskConnectionPassword(const QString& shown, const QString& real);

} // namespace widgets
