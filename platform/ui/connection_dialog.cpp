/*
 * A modal dialog that edits a connection string through fields chosen by provider: SQL Server,
 * ODBC, SQLite, or an unknown provider kept as written. The constructor parses the string once,
 * fills the fields from the loaded provider's keys and shows only that provider's rows.
 * connectionString rebuilds the string from the original, so pairs that no field shows survive,
 * while fields of other providers are dropped. editConnectionString runs either a replaceable
 * editor or this dialog, and the mask functions hide password values and restore them.
 */
#include "platform/ui/connection_dialog.h"

#include "platform/db/connection.h"
#include "platform/db/connection_string.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace widgets {
namespace {

using Provider = ConnectionDialog::Provider;

const QString kMask = QStringLiteral("********");
// Both the OLE DB key and the ODBC key for a password are masked.
const QStringList kPasswordKeys = {QStringLiteral("Password"), QStringLiteral("PWD")};

// Keys shown by the fields, by provider.
struct FieldKeys {
    QString server, database, dsn, file, user, password;
};

// An empty key means the provider has no such field. An unknown provider uses the SQL Server keys.
FieldKeys keysOf(Provider p) {
    switch (p) {
    case Provider::Odbc:
        return {{}, {}, QStringLiteral("DSN"), {}, QStringLiteral("UID"), QStringLiteral("PWD")};
    case Provider::Sqlite:
        return {{}, {}, {}, QStringLiteral("Data Source"), {}, {}};
    case Provider::SqlServer:
    case Provider::Other:
        break;
    }
    return {QStringLiteral("Data Source"), QStringLiteral("Initial Catalog"), {}, {},
            QStringLiteral("User ID"),     QStringLiteral("Password")};
}

// Only non-empty keys are listed: Sqlite gives just "Data Source", and ODBC gives DSN, UID and
// PWD.
QStringList shownKeys(Provider p) {
    const FieldKeys k = keysOf(p);
    QStringList out;
    for (const QString& key : {k.server, k.database, k.dsn, k.file, k.user, k.password})
        if (!key.isEmpty())
            out << key;
    return out;
}

// Keys match after trimming and ignoring case, so " pwd" equals "PWD".
bool sameKey(QStringView a, QStringView b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

bool inKeys(const QStringList& keys, QStringView key) {
    return std::any_of(keys.begin(), keys.end(), [&](const QString& k) { return sameKey(k, key); });
}

// An empty provider counts as SQL Server. "SQLOLEDB" must match exactly or be followed by a dot,
// so "SQLOLEDBX" is Other. The comparison ignores case, because the text is uppercased first.
Provider classify(const QString& provider) {
    const QString p = provider.trimmed().toUpper();
    if (p.isEmpty() || p == u"SQLOLEDB" || p.startsWith(u"SQLOLEDB.") || p.startsWith(u"SQLNCLI") ||
        p.startsWith(u"MSOLEDBSQL"))
        return Provider::SqlServer;
    if (p == u"MSDASQL" || p.startsWith(u"MSDASQL."))
        return Provider::Odbc;
    if (p == u"SQLITE")
        return Provider::Sqlite;
    return Provider::Other;
}

// Used when the provider was changed or was empty. Other is listed only when the loaded provider
// was non-empty, so connectionString keeps that text and never reaches the SQLOLEDB.1 fallback for
// it.
QString defaultProviderText(Provider p) {
    switch (p) {
    case Provider::Odbc:
        return QStringLiteral("MSDASQL");
    case Provider::Sqlite:
        return QStringLiteral("SQLite");
    case Provider::SqlServer:
    case Provider::Other:
        break;
    }
    return QStringLiteral("SQLOLEDB.1");
}

// The pairs an ODBC string carries besides the provider, the data source and the credentials.
QString odbcRest(const db::ConnectionString& cs) {
    // For example, "Provider=MSDASQL;DSN=x;UID=u;Driver=y" leaves only the Driver pair. That is
    // the text shown in the ODBC field.
    db::ConnectionString rest;
    const QStringList own = {QStringLiteral("Provider"), QStringLiteral("DSN"),
                             QStringLiteral("UID"), QStringLiteral("PWD")};
    for (const auto& [key, value] : cs.pairs())
        if (!inKeys(own, key))
            rest.setValue(key, value);
    return rest.toString();
}

// A function-local static, empty until setConnectionEditor sets it. An empty editor converts to
// false, and then the dialog is used.
ConnectionEditor& currentEditor() {
    static ConnectionEditor editor;
    return editor;
}

QLineEdit* makeEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

} // namespace

ConnectionDialog::ConnectionDialog(const QString& connectionString, QWidget* parent)
    : QDialog(parent), original_(connectionString) {
    setObjectName(QStringLiteral("ConnectionDialog"));
    setWindowTitle(QStringLiteral("Veri Bağlantısı Özellikleri"));
    setModal(true);

    const db::ConnectionString cs(connectionString);
    // The provider text is kept trimmed but otherwise as written, so an unknown provider or a
    // versioned one such as SQLNCLI11 survives an edit.
    providerText_ = cs.value(u"Provider").trimmed();
    loadedProvider_ = classify(providerText_);

    auto* layout = new QVBoxLayout(this);
    form_ = new QFormLayout();
    layout->addLayout(form_);

    cbxProvider_ = new QComboBox(this);
    cbxProvider_->setObjectName(QStringLiteral("cbxProvider"));
    cbxProvider_->addItem(QStringLiteral("SQL Server (SQLOLEDB.1)"), int(Provider::SqlServer));
    cbxProvider_->addItem(QStringLiteral("ODBC veri kaynağı (MSDASQL)"), int(Provider::Odbc));
    cbxProvider_->addItem(QStringLiteral("Gömülü SQLite veri tabanı (SQLite)"),
                          int(Provider::Sqlite));
    // The extra item is added only for an unknown provider, and it shows that provider's text.
    if (loadedProvider_ == Provider::Other)
        cbxProvider_->addItem(providerText_, int(Provider::Other));
    // The loaded provider always has an item, so findData never returns -1 here.
    cbxProvider_->setCurrentIndex(cbxProvider_->findData(int(loadedProvider_)));

    edtServer_ = makeEdit(this, "edtServer");
    edtDatabase_ = makeEdit(this, "edtDatabase");
    edtDsn_ = makeEdit(this, "edtDsn");
    edtOdbc_ = makeEdit(this, "edtOdbc");
    edtFile_ = makeEdit(this, "edtFile");
    edtUser_ = makeEdit(this, "edtUser");
    edtPassword_ = makeEdit(this, "edtPassword");
    edtPassword_->setEchoMode(QLineEdit::Password);

    form_->addRow(QStringLiteral("Sağlayıcı:"), cbxProvider_);
    form_->addRow(QStringLiteral("Sunucu adı:"), edtServer_);
    form_->addRow(QStringLiteral("Veri tabanı:"), edtDatabase_);
    form_->addRow(QStringLiteral("Veri kaynağı adı (DSN):"), edtDsn_);
    form_->addRow(QStringLiteral("ODBC bağlantı cümlesi:"), edtOdbc_);
    form_->addRow(QStringLiteral("Veri tabanı dosyası:"), edtFile_);
    form_->addRow(QStringLiteral("Kullanıcı adı:"), edtUser_);
    form_->addRow(QStringLiteral("Şifre:"), edtPassword_);

    // Only the loaded provider's fields are filled. The rest start empty, even when the string
    // holds pairs they would show.
    const FieldKeys k = keysOf(loadedProvider_);
    const auto fill = [&](QLineEdit* e, const QString& key) {
        if (!key.isEmpty())
            e->setText(cs.value(key));
    };
    fill(edtServer_, k.server);
    fill(edtDatabase_, k.database);
    fill(edtDsn_, k.dsn);
    fill(edtFile_, k.file);
    fill(edtUser_, k.user);
    fill(edtPassword_, k.password);
    if (loadedProvider_ == Provider::Odbc)
        edtOdbc_->setText(odbcRest(cs));

    btnTest_ = new QPushButton(QStringLiteral("Bağlantıyı Sına"), this);
    btnTest_->setObjectName(QStringLiteral("btnTest"));
    // With auto-default off, this button does not become the default when it has focus, so Enter
    // keeps going to OK.
    btnTest_->setAutoDefault(false);
    layout->addWidget(btnTest_, 0, Qt::AlignLeft);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Tamam"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("İptal"));
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnTest_, &QPushButton::clicked, this, &ConnectionDialog::testConnection);
    connect(cbxProvider_, &QComboBox::currentIndexChanged, this,
            &ConnectionDialog::showProviderFields);
    // The rows are set once for the loaded provider. After that, every change of provider sets
    // them again.
    showProviderFields();
    setMinimumWidth(360);
}

ConnectionDialog::Provider ConnectionDialog::provider() const {
    return Provider(cbxProvider_->currentData().toInt());
}

void ConnectionDialog::showProviderFields() {
    const Provider p = provider();
    // An unknown provider shows the SQL Server rows, because it uses the same keys.
    const bool server = p == Provider::SqlServer || p == Provider::Other;
    form_->setRowVisible(edtServer_, server);
    form_->setRowVisible(edtDatabase_, server);
    form_->setRowVisible(edtDsn_, p == Provider::Odbc);
    form_->setRowVisible(edtOdbc_, p == Provider::Odbc);
    form_->setRowVisible(edtFile_, p == Provider::Sqlite);
    form_->setRowVisible(edtUser_, p != Provider::Sqlite);
    form_->setRowVisible(edtPassword_, p != Provider::Sqlite);
}

QString ConnectionDialog::connectionString() const {
    const Provider p = provider();
    // The string starts from the original, so pairs that no field shows are kept.
    db::ConnectionString cs(original_);

    // The fields of the other providers do not travel into this one.
    const QStringList own = shownKeys(p);
    // Removes keys that another provider shows but the current one does not. For SQLite, that
    // drops Initial Catalog, User ID, Password, DSN, UID and PWD, while "Data Source" stays
    // because SQLite shows it too.
    for (Provider other : {Provider::SqlServer, Provider::Odbc, Provider::Sqlite})
        for (const QString& key : shownKeys(other))
            if (!inKeys(own, key))
                cs.remove(key);

    // The written provider text is kept only while the provider is unchanged.
    const QString providerText =
        p == loadedProvider_ && !providerText_.isEmpty() ? providerText_ : defaultProviderText(p);
    // An existing Provider pair is updated where it stands. Otherwise it is put first.
    if (cs.contains(u"Provider"))
        cs.setValue(QStringLiteral("Provider"), providerText);
    else
        cs = db::ConnectionString(
            db::ConnectionString::pair(QStringLiteral("Provider"), providerText) +
            QLatin1Char(';') + cs.toString());

    // For ODBC, every pair except Provider, DSN, UID and PWD is dropped, and the ODBC field's
    // pairs are added in their place. The field thus replaces the rest of the string, and an
    // emptied field drops those pairs. The DSN and credential fields are applied afterwards, so
    // they win over the same keys typed in the ODBC field.
    if (p == Provider::Odbc) {
        std::vector<QString> drop;
        for (const auto& [key, value] : cs.pairs())
            if (!inKeys(QStringList{QStringLiteral("Provider")} + own, key))
                drop.push_back(key);
        for (const QString& key : drop)
            cs.remove(key);
        const db::ConnectionString odbc(edtOdbc_->text());
        for (const auto& [key, value] : odbc.pairs())
            cs.setValue(key, value);
    }

    const FieldKeys k = keysOf(p);
    // A field the provider lacks is skipped, and an emptied field removes its key rather than
    // leaving "Key=".
    const auto put = [&](const QString& key, const QString& value) {
        if (key.isEmpty())
            return;
        if (value.isEmpty())
            cs.remove(key);
        else
            cs.setValue(key, value);
    };
    put(k.server, edtServer_->text().trimmed());
    put(k.database, edtDatabase_->text().trimmed());
    put(k.dsn, edtDsn_->text().trimmed());
    put(k.file, edtFile_->text().trimmed());
    put(k.user, edtUser_->text().trimmed());
    // The password is not trimmed, because spaces may belong to it.
    put(k.password, edtPassword_->text());
    return cs.toString();
}

// Tests the fields as they stand, not as last accepted. A failure shows the exception's text, and
// success closes the connection before reporting.
void ConnectionDialog::testConnection() {
    db::Connection connection;
    try {
        connection.setConnectionString(connectionString());
        connection.open();
    } catch (const std::exception& e) {
        showInformationFor(this, QStringLiteral("Bağlantı sınaması başarısız oldu.\n") +
                                     QString::fromUtf8(e.what()));
        return;
    }
    connection.close();
    showInformationFor(this, QStringLiteral("Bağlantı sınaması başarılı oldu."));
}

// The result is current unchanged when the dialog is cancelled. accepted is optional.
QString editConnectionString(QWidget* parent, const QString& current, bool* accepted) {
    bool ok = false;
    QString result = current;
    if (const ConnectionEditor& editor = currentEditor()) {
        result = editor(parent, current, &ok);
    } else {
        ConnectionDialog dialog(current, parent);
        ok = execModal(&dialog) == QDialog::Accepted;
        if (ok)
            result = dialog.connectionString();
    }
    if (accepted)
        *accepted = ok;
    return result;
}

void setConnectionEditor(ConnectionEditor editor) {
    currentEditor() = std::move(editor);
}

// Every password key present gets the mask. With none present, the text is returned exactly as
// given, not re-serialised.
QString maskConnectionPassword(const QString& text) {
    db::ConnectionString cs(text);
    bool masked = false;
    for (const QString& key : kPasswordKeys)
        if (cs.contains(key)) {
            cs.setValue(key, kMask);
            masked = true;
        }
    return masked ? cs.toString() : text;
}

// If the shown text is the masked form of the real one, the real text comes back exactly.
// Otherwise, any password key still showing the mask takes its value from real. A server edited
// while "Password=********" is kept gets the real password back, and a newly typed password stays.
QString unmaskConnectionPassword(const QString& shown, const QString& real) {
    if (shown == maskConnectionPassword(real))
        return real;
    db::ConnectionString cs(shown);
    const db::ConnectionString realCs(real);
    bool restored = false;
    for (const QString& key : kPasswordKeys)
        if (cs.contains(key) && cs.value(key) == kMask) {
            cs.setValue(key, realCs.value(key));
            restored = true;
        }
    return restored ? cs.toString() : shown;
}

} // namespace widgets
