#pragma once
#include <QDateTime>
#include <functional>

namespace os {

QDateTime now();
// Tests fix the clock; an empty function restores the system clock.
void setClock(std::function<QDateTime()> clock);

} // namespace os
