// A connection lost in the middle of a call, or while the program sat idle: the program never
// crashes, a failed call reaches the application's default error message in Turkish and the
// program goes on, and the next call after the server is back connects again. Uses a PostgreSQL
// server of its own, since it stops it.
#include "platform/db/connection.h"
#include "platform/db/odbc_backend.h"
#include "platform/db/stored_proc.h"
#include "tests/support/business_db.h"
#include "tests/support/private_postgres.h"
#include "tests/support/recording_messages.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

const QString kPassword = QStringLiteral("Gizli-Parola-42");

// Runs the handler as an event of the message loop, as a key press would.
void dispatch(const std::function<void()>& handler) {
    QEventLoop loop;
    QTimer::singleShot(0, qApp, handler);
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

class LostConnection : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!server.start())
            GTEST_SKIP() << "no PostgreSQL server: " << server.error().toStdString();
        connectionString = server.connectionString() + ";PWD=" + kPassword;
        execOdbc(connectionString,
                 {"CREATE FUNCTION sp_sleep(p_seconds float8 DEFAULT 0) RETURNS TABLE (\"X\" "
                  "integer) LANGUAGE sql AS $$ SELECT 1 FROM pg_sleep(p_seconds) $$",
                  "CREATE FUNCTION sp_echo(p_text text DEFAULT NULL) RETURNS TABLE (\"T\" text) "
                  "LANGUAGE sql AS $$ SELECT p_text $$"});
        conn.setConnectionString(connectionString);
    }

    void TearDown() override {
        for (const auto& m : messages.shown)
            EXPECT_FALSE(m.text.contains(kPassword)) << m.text.toStdString();
    }

    // One call of the access layer, the way every caller makes it; true when it ran.
    bool call(const QString& procName, const char* param, const QVariant& value) {
        bool finished = false;
        dispatch([&] {
            sp.close();
            sp.setProcedureName(procName);
            sp.refreshParameters();
            sp.paramByName(QString::fromUtf8(param)).setValue(value);
            sp.open();
            finished = true;
        });
        return finished;
    }
    bool sleepCall(double seconds) { return call("SP_SLEEP;1", "@SECONDS", seconds); }
    bool echoCall(const QString& text) { return call("SP_ECHO;1", "@TEXT", text); }

    PrivatePostgres server;
    QString connectionString;
    RecordingMessages messages;
    db::Connection conn;
    db::StoredProc sp{&conn};
};

TEST_F(LostConnection, ErrorTextThenReconnectAfterTheServerIsBack) {
    EXPECT_TRUE(sleepCall(0));
    EXPECT_TRUE(messages.shown.empty());

    // The server stops while the call waits for it.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        server.stop();
    });
    EXPECT_FALSE(sleepCall(60));
    stopper.join();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, widgets::BoxIcon::Error);
    EXPECT_TRUE(messages.shown[0].text.startsWith("Veri tabanı bağlantısı koptu (SP_SLEEP;1)"))
        << messages.shown[0].text.toStdString();

    // While it is down, a call fails with a clear text.
    EXPECT_FALSE(sleepCall(0));
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_TRUE(
        messages.shown[1].text.startsWith("Veri tabanı bağlantısı koptu, yeniden kurulamadı"))
        << messages.shown[1].text.toStdString();

    // Back again: the next call connects again and runs.
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    EXPECT_TRUE(sleepCall(0));
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(sp.fieldByName(u"X").asInteger(), 1);
}

// The server restarts between two calls while the program is idle. The dead session is found
// out before it is used again: after an idle spell by a probe, before a procedure's parameter
// list by a probe (psqlODBC crashes in its catalog call on a dead session), and otherwise by the
// failed call, which gives one Turkish error.
TEST_F(LostConnection, ServerRestartedBetweenTwoCalls) {
    const struct {
        const char* what;
        bool idleSpell;
        std::function<bool()> next;
        size_t maxErrors;
    } cases[] = {
        {"the same procedure after an idle spell", true, [&] { return sleepCall(0); }, 0},
        {"another procedure", false, [&] { return echoCall("ğüşiöçı"); }, 0},
        {"the same procedure at once", false, [&] { return sleepCall(0); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        conn.close();
        messages.shown.clear();
        ASSERT_TRUE(sleepCall(0));

        server.stop();
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        if (c.idleSpell)
            std::this_thread::sleep_for(std::chrono::milliseconds(db::kIdleProbeMs + 200));

        if (!c.next()) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_TRUE(messages.shown[0].text.startsWith("Veri tabanı bağlantısı koptu"))
                << messages.shown[0].text.toStdString();
            ASSERT_TRUE(c.next());
        }
        EXPECT_LE(messages.shown.size(), c.maxErrors);
        ASSERT_TRUE(sleepCall(0));
        EXPECT_EQ(sp.fieldByName(u"X").asInteger(), 1);
    }
    ASSERT_TRUE(echoCall("ğüşiöçı"));
    EXPECT_EQ(sp.fieldByName(u"T").asString(), "ğüşiöçı");
}

} // namespace
