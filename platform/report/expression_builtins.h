#pragma once
#include "platform/report/expression_values.h"

#include <QStringView>
#include <QVariantList>
#include <span>

namespace report::expr {

// A built-in function of the template language (IntToStr, FormatFloat, IIF, Copy ...).
struct Builtin {
    const char* name; // lower case; calls ignore letter case
    int arity;
    QVariant (*call)(const QVariantList& args, const ValueRules& values);
};

std::span<const Builtin> builtins();
// The built-in of a lower-case name; null for other names.
const Builtin* findBuiltin(QStringView lowerName);

} // namespace report::expr
