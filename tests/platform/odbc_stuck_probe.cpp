// Makes a call that the server does not answer and ends while the call's thread still waits:
//   odbc_stuck_probe <OLE DB connection string>
// Connects and calls SP_SLEEP, prints "connected", waits for a line on stdin (meanwhile the
// server is made to stop answering), calls SP_SLEEP again with a command time-out of 1 s and
// prints the error's text. Exit code 0 when the second call failed as it should.
#include "platform/db/connection.h"
#include "platform/db/stored_proc.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    db::Connection conn;
    conn.setConnectionString(QString::fromUtf8(argv[1]));
    db::StoredProc sp(&conn);
    const auto call = [&] {
        sp.close();
        sp.setProcedureName(QStringLiteral("SP_SLEEP;1"));
        sp.refreshParameters();
        sp.open();
    };
    try {
        call();
    } catch (const db::DbError& e) {
        std::printf("%s\n", e.what());
        return 1;
    }
    std::printf("connected\n");
    std::fflush(stdout);
    char line[8];
    if (!std::fgets(line, sizeof line, stdin))
        return 1;
    sp.setCommandTimeout(1);
    try {
        call();
    } catch (const db::DbError& e) {
        std::printf("%s\n", e.what());
        return 0;
    }
    return 1;
}
