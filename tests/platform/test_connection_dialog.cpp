/*
 * Tests of widgets::ConnectionDialog and its free functions. One test reads a connection string
 * into the fields shown for its provider, and another rebuilds the string while keeping keys the
 * dialog never shows. Further tests cover editConnectionString's OK and Cancel results, driven
 * from a timer inside the modal run, the messages of the Test button, and the masking and
 * unmasking of passwords in a string shown to the user.
 */
#include "platform/ui/connection_dialog.h"
#include "tests/support/program_folder.h"
#include "tests/support/recording_messages.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Lets gtest print QString values in failure messages as quoted text.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

using Provider = widgets::ConnectionDialog::Provider;

// Fields are found by object name.
QLineEdit* field(const widgets::ConnectionDialog& d, const char* name) {
    return d.findChild<QLineEdit*>(name);
}
QComboBox* providerBox(const widgets::ConnectionDialog& d) {
    return d.findChild<QComboBox*>("cbxProvider");
}
void chooseProvider(widgets::ConnectionDialog& d, Provider p) {
    // Selects the entry whose item data holds the provider's int value, not by index or text.
    providerBox(d)->setCurrentIndex(providerBox(d)->findData(int(p)));
}

TEST(ConnectionDialog, ReadsTheStringIntoTheFieldsOfItsProvider) {
    struct Case {
        QString text;
        Provider provider;
        std::map<std::string, QString> fields; // the visible fields; all others hidden
    };
    // The cases cover a quoted password holding ';' that reaches the field unquoted, and ODBC keys
    // other than DSN, UID and PWD landing verbatim in edtOdbc. An empty string defaults to SQL
    // Server with empty fields, and an unknown provider becomes Other with its Data Source in
    // edtServer.
    const Case cases[] = {
        {R"(Provider=SQLOLEDB.1;Data Source=srv\SQL;Initial Catalog=Tarvo;User ID=sa;Password="p;w")",
         Provider::SqlServer,
         {{"edtServer", R"(srv\SQL)"},
          {"edtDatabase", "Tarvo"},
          {"edtUser", "sa"},
          {"edtPassword", "p;w"}}},
        {"Provider=MSDASQL.1;DSN=tarvo;UID=u;PWD=x;Driver={FreeTDS};TDS_Version=7.4",
         Provider::Odbc,
         {{"edtDsn", "tarvo"},
          {"edtOdbc", "Driver={FreeTDS};TDS_Version=7.4"},
          {"edtUser", "u"},
          {"edtPassword", "x"}}},
        {"Provider=SQLite;Data Source=demo.sqlite", Provider::Sqlite, {{"edtFile", "demo.sqlite"}}},
        {"",
         Provider::SqlServer,
         {{"edtServer", ""}, {"edtDatabase", ""}, {"edtUser", ""}, {"edtPassword", ""}}},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb",
         Provider::Other,
         {{"edtServer", "x.mdb"}, {"edtDatabase", ""}, {"edtUser", ""}, {"edtPassword", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        widgets::ConnectionDialog d(c.text);
        EXPECT_EQ(d.provider(), c.provider);
        // Every field is checked for every case, so a field visible for the wrong provider also
        // fails.
        for (const char* name : {"edtServer", "edtDatabase", "edtDsn", "edtOdbc", "edtFile",
                                 "edtUser", "edtPassword"}) {
            SCOPED_TRACE(name);
            const auto it = c.fields.find(name);
            // isVisibleTo(&d) is used because the dialog is never shown, so isVisible would be
            // false for every field.
            EXPECT_EQ(field(d, name)->isVisibleTo(&d), it != c.fields.end());
            if (it != c.fields.end()) {
                EXPECT_EQ(field(d, name)->text(), it->second);
            }
        }
        EXPECT_EQ(field(d, "edtPassword")->echoMode(), QLineEdit::Password);
    }
    // An Other provider keeps its own name as the combo box's current text.
    widgets::ConnectionDialog other("Provider=Microsoft.Jet.OLEDB.4.0");
    EXPECT_EQ(providerBox(other)->currentText(), "Microsoft.Jet.OLEDB.4.0");
}

TEST(ConnectionDialog, BuildsTheStringKeepingTheKeysItDoesNotShow) {
    struct Case {
        QString text;
        std::function<void(widgets::ConnectionDialog&)> edit;
        QString result;
    };
    // Builds an edit that sets one field's text.
    const auto set = [](const char* name, QString value) {
        return [name, value](widgets::ConnectionDialog& d) { field(d, name)->setText(value); };
    };
    // Existing keys keep their order and unknown keys survive. A missing password is appended and
    // double-quoted when it holds ';' or edge spaces. An empty start builds SQLOLEDB.1 with Data
    // Source, Initial Catalog, User ID, Password. Emptying a field drops its key. Switching to
    // SQLite drops the SQL Server keys but keeps Application Name, and a switch keeps the existing
    // key positions. edtOdbc replaces Driver and adds Port, and an unedited Other string comes
    // back unchanged.
    const Case cases[] = {
        {R"(Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Initial Catalog=Tarvo;Data Source=srv\SQL;Application Name=X)",
         set("edtPassword", "a;b"),
         R"(Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Initial Catalog=Tarvo;Data Source=srv\SQL;Application Name=X;Password="a;b")"},
        {"",
         [](widgets::ConnectionDialog& d) {
             field(d, "edtServer")->setText("srv");
             field(d, "edtDatabase")->setText("db");
             field(d, "edtUser")->setText("u");
             field(d, "edtPassword")->setText(" p ");
         },
         R"(Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=db;User ID=u;Password=" p ")"},
        {"Provider=SQLNCLI11;Data Source=a;User ID=u;Password=p", set("edtUser", ""),
         "Provider=SQLNCLI11;Data Source=a;Password=p"},
        {"Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=db;User ID=u;Password=p;Application "
         "Name=X",
         [](widgets::ConnectionDialog& d) {
             chooseProvider(d, Provider::Sqlite);
             field(d, "edtFile")->setText("demo.sqlite");
         },
         "Provider=SQLite;Data Source=demo.sqlite;Application Name=X"},
        {"Data Source=demo.sqlite;Provider=SQLite",
         [](widgets::ConnectionDialog& d) {
             chooseProvider(d, Provider::SqlServer);
             field(d, "edtServer")->setText("srv");
         },
         "Data Source=srv;Provider=SQLOLEDB.1"},
        {"Provider=MSDASQL;DSN=tarvo;UID=u;PWD=x;Driver={FreeTDS}",
         set("edtOdbc", "Driver={PostgreSQL Unicode};Port=5432"),
         "Provider=MSDASQL;DSN=tarvo;UID=u;PWD=x;Driver={PostgreSQL Unicode};Port=5432"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb;Mode=Read",
         [](widgets::ConnectionDialog&) {},
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb;Mode=Read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        widgets::ConnectionDialog d(c.text);
        c.edit(d);
        EXPECT_EQ(d.connectionString(), c.result);
    }
}

// Runs `handle` on the next modal connection dialog, inside its modal run.
void onNextConnectionDialog(std::function<void(widgets::ConnectionDialog&)> handle) {
    // The dialog exists only once editConnectionString starts its modal run, which blocks the
    // test, so a parentless timer polls every 10 ms for the active modal widget.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, handle] {
        if (auto* d = qobject_cast<widgets::ConnectionDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            // deleteLater rather than delete, since this runs inside the timer's own timeout slot.
            timer->deleteLater();
            // Runs inside the modal run; clicking OK or Cancel in handle ends it and lets
            // editConnectionString return.
            handle(*d);
        }
    });
    timer->start(10);
}

TEST(ConnectionDialog, OkGivesTheNewStringAndCancelTheOldOne) {
    const QString current = "Provider=SQLOLEDB.1;Data Source=old;Password=p";
    for (const auto button : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
        onNextConnectionDialog([button](widgets::ConnectionDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Veri Bağlantısı Özellikleri");
            field(d, "edtServer")->setText("new");
            QTest::mouseClick(d.findChild<QDialogButtonBox*>()->button(button), Qt::LeftButton);
        });
        // accepted starts as the opposite of the expected outcome, so the checks prove
        // editConnectionString wrote it.
        bool accepted = button != QDialogButtonBox::Ok;
        const QString result = widgets::editConnectionString(nullptr, current, &accepted);
        if (button == QDialogButtonBox::Ok) {
            EXPECT_TRUE(accepted);
            EXPECT_EQ(result, "Provider=SQLOLEDB.1;Data Source=new;Password=p");
        } else {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(result, current);
        }
    }
}

TEST(ConnectionDialog, TheTestButtonReportsSuccessOrTheErrorsText) {
    ProgramFolder folder;
    RecordingMessages messages;
    const QString missing = folder.path("none.sqlite");
    // One case is the folder's working connection string; the other points at a missing SQLite
    // file and carries a password.
    const std::pair<QString, QString> cases[] = {
        {folder.connectionString(), "Bağlantı sınaması başarılı oldu."},
        {"Provider=SQLite;Data Source=" + missing + ";Password=gizli",
         "Bağlantı sınaması başarısız oldu.\n"},
    };
    for (const auto& [text, start] : cases) {
        SCOPED_TRACE(text.toStdString());
        messages.shown.clear();
        widgets::ConnectionDialog d(text);
        QTest::mouseClick(d.findChild<QPushButton*>("btnTest"), Qt::LeftButton);
        // Exactly one message per click, and it must not include the password.
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_TRUE(messages.shown[0].text.startsWith(start))
            << messages.shown[0].text.toStdString();
        EXPECT_EQ(messages.shown[0].icon, widgets::BoxIcon::Information);
        EXPECT_FALSE(messages.shown[0].text.contains("gizli"));
        // result stays 0: clicking Test neither accepts nor rejects the dialog.
        EXPECT_EQ(d.result(), 0); // still open
    }
    // shown now holds the failed case's message, whose error detail must name the missing file.
    EXPECT_TRUE(messages.shown[0].text.contains(missing));
}

TEST(ConnectionPassword, IsMaskedForShowingAndRestoredFromTheRealString) {
    struct Case {
        QString real, masked;
    };
    // The password value becomes eight asterisks whatever its length, the key is matched
    // case-insensitively (pwd), and a string without a password is unchanged.
    const Case masks[] = {
        {"Provider=SQLite;Data Source=a", "Provider=SQLite;Data Source=a"},
        {"Provider=SQLOLEDB.1;User ID=sa;Password=gizli",
         "Provider=SQLOLEDB.1;User ID=sa;Password=********"},
        {"Provider=MSDASQL;DSN=x;pwd=gizli", "Provider=MSDASQL;DSN=x;pwd=********"},
    };
    for (const auto& c : masks)
        EXPECT_EQ(widgets::maskConnectionPassword(c.real), c.masked) << c.real.toStdString();

    // Spaces around keys and values and a single-quoted password holding ';' exercise the
    // normalising path.
    const QString real = " Provider = SQLOLEDB.1 ;Password='gi;zli'; User ID=sa";
    const QString shown = widgets::maskConnectionPassword(real);
    struct Unmask {
        QString shown, result;
    };
    // An untouched shown string returns the real one byte for byte. Any other edit gives a
    // rebuilt, trimmed string with the real password restored and double-quoted. A newly typed
    // password is taken as is, and a string without a password passes through.
    const Unmask unmasks[] = {
        {shown, real}, // untouched: the real string exactly
        {QString(shown).replace("User ID=sa", "User ID=ali"),
         R"(Provider=SQLOLEDB.1;Password="gi;zli";User ID=ali)"},
        {"Provider=SQLOLEDB.1;Password=yeni", "Provider=SQLOLEDB.1;Password=yeni"},
        {"Provider=SQLite;Data Source=b", "Provider=SQLite;Data Source=b"},
    };
    for (const auto& c : unmasks)
        EXPECT_EQ(widgets::unmaskConnectionPassword(c.shown, real), c.result)
            << c.shown.toStdString();
}

} // namespace
