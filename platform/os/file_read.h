#pragma once
#include <QByteArray>
#include <QString>

namespace os {

// A whole file read into memory, for files the program reads by a name it was given
// (templates, pictures). Only a regular file is read, and only up to `maxSize` bytes: a pipe or
// a device (`/dev/zero`) would never end, and one is refused without waiting on it.
struct FileRead {
    enum class Problem { None, OpenFailed, NotRegular, TooBig, ReadFailed };
    Problem problem = Problem::None;
    int error = 0;     // errno of a failed open
    QString errorText; // the system's text of a failed open or read
    QByteArray bytes;

    bool ok() const { return problem == Problem::None; }
};

FileRead readRegularFile(const QString& path, qint64 maxSize);

} // namespace os
