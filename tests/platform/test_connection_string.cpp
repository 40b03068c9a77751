// OLE DB connection strings as operators have them in "Ayarlar.ini", and what the ODBC
// providers make of them.
#include "platform/db/connection_string.h"
#include "platform/db/odbc_backend.h"

#include <gtest/gtest.h>

namespace {

using Pairs = std::vector<std::pair<QString, QString>>;

// Joins the pairs as "[key]=[value] " so blanks and empty values stay visible in a failure
// message. For example, {"password", ""} prints as "[password]=[] ".
QString show(const Pairs& pairs) {
    QString s;
    for (const auto& [k, v] : pairs)
        s += QStringLiteral("[%1]=[%2] ").arg(k, v);
    return s;
}

// Each row pairs the raw text with the ordered key/value list the reader must produce. Keys keep
// their spelling and their order of appearance. Values lose outer blanks unless quoted. A leading
// quote opens a quoted value, and a doubled quote of the same kind inside it stands for one quote.
TEST(ConnectionStringReader, RealWorldStrings) {
    const struct {
        const char* text;
        Pairs pairs;
    } cases[] = {
        {"Provider=SQLOLEDB.1;Password=Pa55w0rd;Persist Security Info=True;User ID=sa;Initial "
         "Catalog=MAGAZA;Data Source=SRV01\\SQLEXPRESS",
         {{"Provider", "SQLOLEDB.1"},
          {"Password", "Pa55w0rd"},
          {"Persist Security Info", "True"},
          {"User ID", "sa"},
          {"Initial Catalog", "MAGAZA"},
          {"Data Source", "SRV01\\SQLEXPRESS"}}},
        // blanks around keys and values, empty pairs, an empty value
        {" provider = SQLOLEDB ; data source = srv ; ; user id = u ;password=  ;",
         {{"provider", "SQLOLEDB"}, {"data source", "srv"}, {"user id", "u"}, {"password", ""}}},
        {";;Provider=SQLNCLI11;;Server=10.0.0.5,1433;;",
         {{"Provider", "SQLNCLI11"}, {"Server", "10.0.0.5,1433"}}},
        // ';' and '=' inside quoted values, both quote characters, doubled quotes
        {"Provider=SQLOLEDB;Password=\"p;w=d\";User ID='o''brien';Application Name=\"Kasa "
         "\"\"1\"\"\"",
         {{"Provider", "SQLOLEDB"},
          {"Password", "p;w=d"},
          {"User ID", "o'brien"},
          {"Application Name", "Kasa \"1\""}}},
        {"Password='say \"hi\"';User ID=\"it's\"",
         {{"Password", "say \"hi\""}, {"User ID", "it's"}}},
        // blanks inside quotes stay, blanks outside go
        {"Password= \"  spaced  \" ;Application Name=Kasa 1",
         {{"Password", "  spaced  "}, {"Application Name", "Kasa 1"}}},
        // '=' in an unquoted value; "==" is '=' inside a key
        {"Password=a=b;Weird==Key=v", {{"Password", "a=b"}, {"Weird=Key", "v"}}},
        // a quote after the start of a value is an ordinary character
        {"Password=ab\"c'd", {{"Password", "ab\"c'd"}}},
        // an unclosed quote runs to the end
        {"Data Source=\"C:\\x.db;Application Name=KASA1",
         {{"Data Source", "C:\\x.db;Application Name=KASA1"}}},
        // pairs without '=' carry nothing
        {"Provider=MSDASQL;junk;Extended Properties=\"DSN=pg;UID=postgres\"",
         {{"Provider", "MSDASQL"}, {"Extended Properties", "DSN=pg;UID=postgres"}}},
        {"", {}},
        {"  ;  ", {}},
    };
    // Each row is checked twice: once as parsed, and once after a round trip through toString. The
    // writer must therefore quote every value that would otherwise split or lose characters. For
    // example, "p;w=d" has to come back as one value, not as a cut at ';'.
    for (const auto& c : cases) {
        const db::ConnectionString cs(QString::fromUtf8(c.text));
        EXPECT_EQ(cs.pairs(), c.pairs) << c.text << "\n got " << show(cs.pairs()).toStdString();
        // The writer gives a string that reads back the same.
        const db::ConnectionString back(cs.toString());
        // The round trip is compared with cs.pairs() rather than c.pairs. This keeps it a check of
        // the writer alone, even when the reader's expectation above fails.
        EXPECT_EQ(back.pairs(), cs.pairs()) << c.text << "\n wrote " << cs.toString().toStdString();
    }
}

// Lookups ignore letter case and trim the outer blanks of the requested key, but not inner blanks.
// So " data  source ", with two inner blanks, matches no key and yields an empty string rather
// than throwing.
TEST(ConnectionStringReader, RepeatedKeysAndLetterCase) {
    const db::ConnectionString cs(
        "Provider=SQLOLEDB;Data Source=a;DATA SOURCE = b ;provider=SQLite;data source=c;User ID=u");
    EXPECT_EQ(cs.value(u"Data Source"), "c"); // the last one wins
    EXPECT_EQ(cs.value(u" data  source "), "");
    EXPECT_EQ(cs.value(u"  DATA SOURCE "), "c");
    EXPECT_EQ(cs.value(u"Provider"), "SQLOLEDB"); // except for the provider: the first
    EXPECT_TRUE(cs.contains(u"user id"));
    EXPECT_FALSE(cs.contains(u"Password"));

    // A copy is edited so cs stays as parsed.
    db::ConnectionString edited = cs;
    edited.setValue("data source", "d;e");
    EXPECT_EQ(edited.value(u"Data Source"), "d;e");
    // After setValue, the single Data Source pair sits in the place of the first one and the later
    // spellings are gone. Both Provider pairs remain, and the value holding ';' is written in
    // double quotes.
    EXPECT_EQ(edited.toString(), "Provider=SQLOLEDB;Data Source=\"d;e\";provider=SQLite;User ID=u");
}

// Rows give a value and its exact written form. Plain text and inner blanks stay bare. A ';', a
// leading '=', a quote character, or a leading or trailing blank or tab causes quoting. Double
// quotes are used unless the value holds only double quotes, in which case single quotes are used.
// When both kinds occur, inner double quotes are doubled.
TEST(ConnectionStringWriter, QuotesOnlyWhenNeeded) {
    const struct {
        const char* value;
        const char* written;
    } cases[] = {
        {"plain", "plain"},
        {"Kasa 1", "Kasa 1"},
        {"", ""},
        {"a;b", "\"a;b\""},
        {"=abc", "\"=abc\""},
        {"it's", "\"it's\""},
        {"say \"hi\"", "'say \"hi\"'"},
        {"both ' and \"", "\"both ' and \"\"\""},
        {" x ", "\" x \""},
        {"\tx", "\"\tx\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(db::ConnectionString::quoteValue(QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.written))
            << c.value;
        // The pair is read back behind another pair. A written value must end at its own ';' and
        // neither swallow nor split the text around it.
        const QString text = "User ID=u;" + db::ConnectionString::pair("Password", c.value);
        EXPECT_EQ(db::ConnectionString(text).value(u"Password"), QString::fromUtf8(c.value))
            << text.toStdString();
    }
    // A '=' inside a key is written doubled, matching the reader's rule that "==" in a key stands
    // for one '='.
    EXPECT_EQ(db::ConnectionString::pair("A=B", "v"), "A==B=v");
}

// Each SQL Server provider string must map to a FreeTDS ODBC string ending with the fixed TDS
// version and charset pairs. The login timeout falls back to the 15 passed in when Connect Timeout
// is absent.
TEST(OdbcConnectionString, SqlServerProvidersGoToFreeTds) {
    const QString tail = "TDS_Version=7.4;ClientCharset=UTF-8;";
    const struct {
        const char* oledb;
        QString odbc;
        int loginTimeout;
    } cases[] = {
        {"Provider=SQLOLEDB.1;Data Source=srv\\inst;Initial Catalog=db;User ID=u;Password=p",
         "Driver=FreeTDS;Server=srv\\inst;Database=db;UID=u;PWD=p;" + tail, 15},
        {"Provider=SQLOLEDB;Password=p;Persist Security Info=True;User ID=sa;Initial "
         "Catalog=MAGAZA;Data Source=10.0.0.5,1433;Network Library=dbmssocn",
         "Driver=FreeTDS;Server=10.0.0.5,1433;Database=MAGAZA;UID=sa;PWD=p;" + tail, 15},
        {"Provider=SQLNCLI11;Server=host;Database=db;Integrated Security=SSPI;User ID=ignored",
         "Driver=FreeTDS;Server=host;Database=db;Trusted_Connection=Yes;" + tail, 15},
        {"Provider=MSOLEDBSQL19;Data Source= (local) ;Password=\" p;w \";User ID=u;Connect "
         "Timeout=3;Application Name=KASA1",
         "Driver=FreeTDS;Server=localhost;UID=u;PWD={p;w};APP=KASA1;" + tail, 3},
        {"Provider=SQLOLEDB;Data Source=.\\SQLEXPRESS;Trusted_Connection=yes",
         "Driver=FreeTDS;Server=localhost\\SQLEXPRESS;Trusted_Connection=Yes;" + tail, 15},
        {"Provider=SQLOLEDB;Data Source=tcp:srv,1444;Workstation ID=KASA-PC;Connect Timeout=0",
         "Driver=FreeTDS;Server=srv,1444;WSID=KASA-PC;" + tail, 0},
        {"Provider=SQLOLEDB;Network Address=10.0.0.9;Data Source=alias;Password={x",
         "Driver=FreeTDS;Server=10.0.0.9;PWD={{x};" + tail, 15},
        {"Provider=SQLOLEDB;Data Source=a;Data Source=b;User ID=u;Application Name=\"x;y\"",
         "Driver=FreeTDS;Server=b;UID=u;APP={x;y};" + tail, 15},
    };
    // The rows pin these mappings. Integrated Security or Trusted_Connection gives
    // Trusted_Connection=Yes and drops UID and PWD. "(local)" and "." become localhost, and a
    // "tcp:" prefix goes. Network Address beats Data Source, and the last Data Source wins.
    // Connect Timeout=0 stays 0. Persist Security Info and Network Library are dropped.
    for (const auto& c : cases) {
        const db::ConnectionString cs(QString::fromUtf8(c.oledb));
        // An ASSERT stops a row whose provider the predicate rejects, since its mapping would
        // check nothing.
        ASSERT_TRUE(db::isSqlServerProvider(cs.value(u"Provider"))) << c.oledb;
        const db::OdbcTarget t = db::sqlServerOdbcTarget(cs, 15);
        EXPECT_EQ(t.connectionString, c.odbc) << c.oledb;
        EXPECT_EQ(t.loginTimeoutSec, c.loginTimeout) << c.oledb;
    }
}

// Under MSDASQL, ODBC keys pass through in order, with the last duplicate winning. OLE DB keys are
// renamed: Data Source to DSN, User ID to UID, Password to PWD, Initial Catalog to DATABASE.
// Extended Properties is spliced in as raw ODBC text. Connect Timeout becomes the login timeout,
// and Persist Security Info is dropped.
TEST(OdbcConnectionString, MsdasqlPassesTheRestThrough) {
    const struct {
        const char* oledb;
        const char* odbc;
        int loginTimeout;
    } cases[] = {
        {"Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=5432;Database=d;"
         "UID=u;PWD=x",
         "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=5432;Database=d;UID=u;PWD=x;", 15},
        {"Provider=MSDASQL.1;Persist Security Info=False;Data Source=pgdsn;User ID=u;Password=\"a;"
         "b\";Initial Catalog=db;Connect Timeout=7",
         "DSN=pgdsn;UID=u;PWD={a;b};DATABASE=db;", 7},
        {"Provider=MSDASQL.1;Extended Properties=\"DSN=x;UID=y\";Password=p", "DSN=x;UID=y;PWD=p;",
         15},
        {"Provider=MSDASQL;Driver={X};Port=1;Port=2", "Driver={X};Port=2;", 15},
    };
    for (const auto& c : cases) {
        const db::ConnectionString cs(QString::fromUtf8(c.oledb));
        ASSERT_TRUE(db::isOdbcProvider(cs.value(u"Provider"))) << c.oledb;
        const db::OdbcTarget t = db::msdasqlOdbcTarget(cs, 15);
        EXPECT_EQ(t.connectionString, QString::fromUtf8(c.odbc)) << c.oledb;
        EXPECT_EQ(t.loginTimeoutSec, c.loginTimeout) << c.oledb;
    }
}

// odbcPair trims outer blanks. It braces a value that holds ';' or starts with '{', and doubles
// '}' inside the braces: "x;y}" becomes "{x;y}}}". A value already in braces, like "{FreeTDS}",
// and a '}' in a plain value, like "a}b", pass unchanged.
TEST(OdbcConnectionString, ValuesAreBracedOnlyWhenNeeded) {
    const struct {
        const char* value;
        const char* pair;
    } cases[] = {
        {" host ", "K=host;"}, {"a;b", "K={a;b};"},           {"{x", "K={{x};"},
        {"a}b", "K=a}b;"},     {"{FreeTDS}", "K={FreeTDS};"}, {"", "K=;"},
        {"a=b", "K=a=b;"},     {"x;y}", "K={x;y}};"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::odbcPair("K", QString::fromUtf8(c.value)), QString::fromUtf8(c.pair))
            << c.value;
}

// Every row must throw DbError. The message must name the offending key, value or character
// sequence and contain no part of the password. For example, a password holding "};" yields an
// error that shows only "};".
TEST(OdbcConnectionString, ErrorsNameTheProblemNeverThePassword) {
    const struct {
        const char* oledb;
        const char* mentions;
    } cases[] = {
        {"Provider=SQLOLEDB;Data Source=srv;Password=\"Gizli};Parola\"", "};"},
        {"Provider=SQLOLEDB;Initial Catalog=db;Password=GizliParola", "Data Source"},
        {"Provider=SQLOLEDB;Data Source= ;Password=GizliParola", "Data Source"},
        {"Provider=SQLOLEDB;Data Source=s;Connect Timeout=abc;Password=GizliParola", "abc"},
        {"Provider=SQLOLEDB;Data Source=s;Connect Timeout=-1;Password=GizliParola", "-1"},
        {"Provider=MSDASQL;Persist Security Info=False", "ODBC"},
        {"Provider=MSDASQL;Driver={X};Password=\"a};b\"", "};"},
        {"Provider=MSDASQL;Dri{ver=X;Password=GizliParola", "Dri{ver"},
    };
    for (const auto& c : cases) {
        const db::ConnectionString cs(QString::fromUtf8(c.oledb));
        try {
            if (db::isSqlServerProvider(cs.value(u"Provider")))
                db::sqlServerOdbcTarget(cs, 15);
            else
                db::msdasqlOdbcTarget(cs, 15);
            // ADD_FAILURE rather than FAIL, so the remaining rows still run after a row that does
            // not throw.
            ADD_FAILURE() << c.oledb;
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.mentions))) << e.what();
            EXPECT_FALSE(e.text().contains("Gizli")) << e.what();
            EXPECT_FALSE(e.text().contains("Parola")) << e.what();
        }
    }
}

// Provider names match after trimming blanks and ignoring case. A ".1" suffix is accepted and ".2"
// is not. The SQL Server set covers the SQLOLEDB, SQLNCLI and MSOLEDBSQL names, the latter two
// with an optional number.
TEST(OdbcConnectionString, ProviderNames) {
    for (const char* p : {"SQLOLEDB", "sqloledb.1", "SQLNCLI", "SQLNCLI10", "SQLNCLI11.1",
                          "MSOLEDBSQL", "MSOLEDBSQL19", " SQLOLEDB.1 "})
        EXPECT_TRUE(db::isSqlServerProvider(QString::fromUtf8(p))) << p;
    for (const char* p : {"SQLOLEDB.2", "SQLite", "MSDASQL", "", "Microsoft.Jet.OLEDB.4.0"})
        EXPECT_FALSE(db::isSqlServerProvider(QString::fromUtf8(p))) << p;
    for (const char* p : {"MSDASQL", "msdasql.1"})
        EXPECT_TRUE(db::isOdbcProvider(QString::fromUtf8(p))) << p;
    EXPECT_FALSE(db::isOdbcProvider(u"MSDASQL.2"));
}

} // namespace
