#pragma once
#include <QString>

class QLineEdit;

namespace widgets {

// Limits what the operator types or pastes into the box to maxLength characters, as the
// Windows edit limit does: a longer text set by the program is shown whole, further typing
// into it is refused, and deleting from it is allowed.
void limitTypedLength(QLineEdit* edit, int maxLength);

// Sets the box's text past its typed-length limit.
void setTextWhole(QLineEdit* edit, const QString& text);

} // namespace widgets
