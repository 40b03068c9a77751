#pragma once
#include <QString>

namespace os {

// The running program's file, as the system named it when the program started. It is worked
// out once, before main() runs: a program file replaced on disk later (an upgrade while the
// program is open) changes neither this path nor the folder below.
QString executablePath();

// Folder of the running executable, with its final '/'.
QString executableDir();

// Tests place the program folder elsewhere; an empty path restores the real one.
void setExecutableDirOverride(const QString& dir);

} // namespace os
