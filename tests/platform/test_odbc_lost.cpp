// A connection lost in the middle of a call, or while the program sat idle, and a server that
// stops answering: the program never crashes, a failed call reaches the application's default
// error message in Turkish within a bounded wait and the program goes on, and the next call
// after the server is back connects again. Uses a PostgreSQL server of its own, since it stops
// it.
#include "platform/db/connection.h"
#include "platform/db/connection_string.h"
#include "platform/db/odbc_backend.h"
#include "platform/db/stored_proc.h"
#include "tests/support/business_db.h"
#include "tests/support/private_postgres.h"
#include "tests/support/recording_messages.h"
#include "tests/support/tcp_relay.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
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

    // The process serving the connection's session.
    qint64 sessionProcess() {
        const QList<qint64> pids = server.clientProcesses(QStringLiteral("postgres"));
        EXPECT_EQ(pids.size(), 1);
        return pids.value(0);
    }

    // Waits until the server process has ended (at most 10 s).
    bool processEnds(qint64 pid) {
        for (int i = 0; i < 100; ++i) {
            if (!server.clientProcesses(QStringLiteral("postgres")).contains(pid))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    static qsizetype threadCount() {
        return QDir(QStringLiteral("/proc/self/task"))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
            .size();
    }
    // Waits until the process has no more threads than that (at most 2 s).
    static bool threadsDropTo(qsizetype count) {
        for (int i = 0; i < 100 && threadCount() > count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return threadCount() <= count;
    }

    // The only message: a call given up after the command time-out of 1 s and the grace.
    void expectTimedOut(qint64 elapsedMs) {
        EXPECT_GE(elapsedMs, 1000);
        EXPECT_LT(elapsedMs, (1 + db::kDriverGraceSec + 3) * 1000);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Komut zaman aşımına uğradı: SP_SLEEP;1");
    }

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

// The server stops answering: its process stopped during a call, or while the program sat
// idle (the probe before the next call then gets no answer). The call ends after the command
// time-out and the grace, the session is given up (its server process ends once it goes on)
// and the next call works on a new session, even before the stopped process goes on.
TEST_F(LostConnection, ServerThatStopsAnsweringEndsTheCallAfterItsTimeOut) {
    sp.setCommandTimeout(1);
    for (const bool idleSpell : {false, true}) {
        SCOPED_TRACE(idleSpell ? "stopped while idle" : "stopped during a call");
        conn.close();
        messages.shown.clear();
        ASSERT_TRUE(sleepCall(0));
        const qint64 pid = sessionProcess();
        ASSERT_GT(pid, 0);
        const qsizetype threads = threadCount();

        std::optional<StoppedProcess> stopped;
        std::thread stopper;
        if (idleSpell) {
            stopped.emplace(pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(db::kIdleProbeMs + 200));
        } else {
            stopper = std::thread([&] {
                // Once the call runs on the server.
                for (int i = 0; i < 250; ++i) {
                    if (queryOdbc(
                            connectionString,
                            QStringLiteral("SELECT state FROM pg_stat_activity WHERE pid = %1")
                                .arg(pid)) == "active")
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                stopped.emplace(pid);
            });
        }
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(sleepCall(idleSpell ? 0 : 3));
        const qint64 ms = t.elapsed();
        if (stopper.joinable())
            stopper.join();
        expectTimedOut(ms);

        // Its socket shut down, the given-up call ends in the driver and the session's thread
        // with it: no thread is left waiting for the stopped process.
        EXPECT_TRUE(threadsDropTo(threads - 1));
        EXPECT_TRUE(sleepCall(0));
        EXPECT_EQ(messages.shown.size(), 1u);
        stopped->goOn();
        EXPECT_TRUE(processEnds(pid));
        EXPECT_TRUE(sleepCall(0));
        EXPECT_EQ(sp.fieldByName(u"X").asInteger(), 1);
    }
}

// A network between the program and the server that stops carrying data (a relay of the test's
// own that stops forwarding): the call ends after the command time-out and the grace, connecting
// again ends after the login time-out and the grace, and once data flows again the next call
// works.
TEST_F(LostConnection, NetworkThatStopsCarryingDataEndsTheCallAfterItsTimeOut) {
    TcpRelay relay(server.port());
    ASSERT_NE(relay.port(), 0);
    db::ConnectionString cs(connectionString);
    cs.setValue(QStringLiteral("Port"), QString::number(relay.port()));
    cs.setValue(QStringLiteral("Connect Timeout"), QStringLiteral("1"));
    conn.setConnectionString(cs.toString());
    sp.setCommandTimeout(1);
    ASSERT_TRUE(sleepCall(0));

    relay.stopForwarding();
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(sleepCall(0));
    expectTimedOut(t.elapsed());

    t.restart();
    EXPECT_FALSE(sleepCall(0));
    EXPECT_LT(t.elapsed(), (1 + db::kDriverGraceSec + 3) * 1000);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_TRUE(
        messages.shown[1].text.startsWith("Veri tabanı bağlantısı koptu, yeniden kurulamadı"))
        << messages.shown[1].text.toStdString();

    relay.forwardAgain();
    EXPECT_TRUE(sleepCall(0));
    EXPECT_EQ(messages.shown.size(), 2u);
}

// A program ends at once and cleanly while a call that it gave up still waits in the driver
// (over a Unix-domain socket, which the backend does not shut down to end the wait).
TEST_F(LostConnection, ProgramEndsWhileAGivenUpCallStillWaits) {
    db::ConnectionString cs(connectionString);
    cs.setValue(QStringLiteral("Server"), server.socketFolder());
    QProcess probe;
    probe.start(QStringLiteral(ODBC_STUCK_PROBE), {cs.toString()});
    ASSERT_TRUE(probe.waitForReadyRead(30000)) << probe.readAllStandardError().toStdString();
    ASSERT_EQ(probe.readLine(), "connected\n");
    StoppedProcess stopped(sessionProcess());
    QElapsedTimer t;
    t.start();
    probe.write("\n");
    ASSERT_TRUE(probe.waitForFinished((1 + db::kDriverGraceSec + 10) * 1000));
    EXPECT_LT(t.elapsed(), (1 + db::kDriverGraceSec + 3) * 1000);
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()),
              "Komut zaman aşımına uğradı: SP_SLEEP;1\n");
}

} // namespace
