// A connection lost in the middle of a call: the error reaches the application's default error
// message and the program goes on; the next call after the server is back connects again.
// Uses a PostgreSQL server of its own, since it stops it.
#include "platform/db/connection.h"
#include "platform/db/stored_proc.h"
#include "tests/support/business_db.h"
#include "tests/support/recording_messages.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

const QString kPassword = QStringLiteral("Gizli-Parola-42");

// A throw-away server of scripts/pg_cluster.sh.
class PrivateServer {
  public:
    ~PrivateServer() { stop(); }

    // Starts it (on the port it had before, when it had one); false when there is no PostgreSQL.
    bool start() {
        QStringList args{script(), "start", dir_.path()};
        if (port_)
            args << QString::number(port_);
        QProcess p;
        p.start("bash", args);
        p.waitForFinished(180000);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            error_ = QString::fromUtf8(p.readAllStandardError());
            return false;
        }
        port_ = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toInt();
        running_ = port_ > 0;
        return running_;
    }

    void stop() {
        if (!running_)
            return;
        QProcess::execute("bash", {script(), "stop", dir_.path()});
        running_ = false;
    }

    QString error() const { return error_; }
    QString connectionString() const {
        return QStringLiteral("Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=127.0.0.1;"
                              "Port=%1;Database=postgres;UID=postgres;PWD=%2")
            .arg(port_)
            .arg(kPassword);
    }

  private:
    static QString script() { return QStringLiteral(PILVONEX_SOURCE_DIR "/scripts/pg_cluster.sh"); }

    QTemporaryDir dir_;
    int port_ = 0;
    bool running_ = false;
    QString error_;
};

// Runs the handler as an event of the message loop, as a key press would.
void dispatch(const std::function<void()>& handler) {
    QEventLoop loop;
    QTimer::singleShot(0, qApp, handler);
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(LostConnection, ErrorTextThenReconnectAfterTheServerIsBack) {
    PrivateServer server;
    if (!server.start())
        GTEST_SKIP() << "no PostgreSQL server: " << server.error().toStdString();
    execOdbc(server.connectionString(),
             {"CREATE FUNCTION sp_sleep(p_seconds float8 DEFAULT 0) RETURNS TABLE (\"X\" integer) "
              "LANGUAGE sql AS $$ SELECT 1 FROM pg_sleep(p_seconds) $$"});

    RecordingMessages messages;
    db::Connection conn;
    conn.setConnectionString(server.connectionString());
    db::StoredProc sp(&conn);
    bool finished = false;
    auto call = [&](double seconds) {
        finished = false;
        sp.close();
        sp.setProcedureName("SP_SLEEP;1");
        sp.refreshParameters();
        sp.paramByName(u"@SECONDS").setAsFloat(seconds);
        sp.open();
        finished = true;
    };

    dispatch([&] { call(0); });
    EXPECT_TRUE(finished);
    EXPECT_TRUE(messages.shown.empty());

    // The server stops while the call waits for it.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        server.stop();
    });
    dispatch([&] { call(60); });
    stopper.join();
    EXPECT_FALSE(finished);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, ui::BoxIcon::Error);
    EXPECT_TRUE(messages.shown[0].text.startsWith("Veri tabanı bağlantısı koptu (SP_SLEEP;1)"))
        << messages.shown[0].text.toStdString();

    // While it is down, a call fails with a clear text.
    dispatch([&] { call(0); });
    EXPECT_FALSE(finished);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_TRUE(
        messages.shown[1].text.startsWith("Veri tabanı bağlantısı koptu, yeniden kurulamadı"))
        << messages.shown[1].text.toStdString();

    // Back again: the next call connects again and runs.
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    dispatch([&] { call(0); });
    EXPECT_TRUE(finished);
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(sp.fieldByName(u"X").asInteger(), 1);

    for (const auto& m : messages.shown)
        EXPECT_FALSE(m.text.contains(kPassword)) << m.text.toStdString();
}

} // namespace
