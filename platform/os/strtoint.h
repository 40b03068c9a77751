#pragma once
#include <QStringView>
#include <optional>

namespace os {

// A whole text as one signed 32-bit integer: leading spaces, an optional sign, then decimal
// digits, or hexadecimal digits after "$", "x" or "0x" (either case); nothing may follow.
std::optional<int> tryStrToInt(QStringView text);

} // namespace os
