#pragma once
// Shared by the fuzz targets.
#include <QDir>
#include <QString>

#include <cstdlib>
#include <cstring>

// Stops the run with a crash report when an invariant does not hold.
inline void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

// A folder of the run's own for files, made at the first call and removed at the end; in
// memory where the system has /dev/shm, so that flushing a file costs nothing.
inline const QString& scratchFolder() {
    static char made[] = "/dev/shm/pilvonex_fuzz.XXXXXX"; // outlives every destructor
    static const QString dir = [] {
        if (!::mkdtemp(made)) {
            std::strcpy(made, "/tmp/pilvonex_fuzz.XXXXXX");
            check(::mkdtemp(made) != nullptr);
        }
        std::atexit([] { QDir(QString::fromLatin1(made)).removeRecursively(); });
        return QString::fromLatin1(made);
    }();
    return dir;
}
