#pragma once
#include <QString>

namespace print {

// The Linux device behind a Windows port name: "LPT1".."LPT9" and "PRN" (= "LPT1") are the
// parallel printers /dev/lp0.., "COM1".."COM9" the serial ports /dev/ttyS0.., "USB001".. the
// USB printers /dev/usb/lp0.., letter case ignored, with or without a colon after the name
// ("LPT1:"). Empty for any other name.
QString portDevicePath(const QString& portName);

// Copies the file onto the port: a port device or a path under /dev, opened without creating
// it, or else a file path (relative to the current folder) that is created or replaced. False
// when the port name is empty, the source cannot be read, the target cannot be opened, is a
// plain file under /dev, or not all bytes were written; a port that takes nothing for 5 s
// (a printer out of paper, a reader that stopped) is given up.
bool sendFileToPort(const QString& filePath, const QString& portName);

// Hands the file to the system print command, `lp -d <port> -o raw <file>` (no -d when the
// port is empty), run without a shell, waiting for it at most 10 s. Empty when lp took the
// job; otherwise why not, in Turkish.
QString runPrintCommand(const QString& filePath, const QString& portName);

} // namespace print
