#pragma once
#include <QByteArray>
#include <QString>

namespace os {

// The ANSI code page of a Turkish Windows machine: Windows-1254.
// Bytes that the code page leaves undefined decode to the control character of the same value.
QString decodeAnsi(const QByteArray& bytes);

// Characters that Windows-1254 cannot hold become '?', as Windows writes them.
QByteArray encodeAnsi(QStringView text);

} // namespace os
