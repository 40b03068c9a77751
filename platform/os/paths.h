#pragma once
#include <QString>

namespace os {

// Folder of the running executable, with its final '/'.
QString executableDir();

// Tests place the program folder elsewhere; an empty path restores the real one.
void setExecutableDirOverride(const QString& dir);

} // namespace os
