#pragma once
#include "platform/report/display_format.h"
#include "platform/report/template.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace report {

// A value with the text it shows without a display format.
struct Resolved {
    QVariant value; // invalid: null
    QString text;
};

// Where names in expressions get their values (the band layout implements it).
class NameSource {
  public:
    virtual ~NameSource() = default;
    // The field of an enabled dataset; std::nullopt when no enabled dataset has that alias.
    virtual std::optional<Resolved> field(const QString& alias, const QString& field) = 0;
    // Page#, Line#, Date ...; std::nullopt for other names.
    virtual std::optional<QVariant> systemVariable(const QString& name) = 0;
    // The application's get-value handler; leaves `value` unchanged when it has no answer.
    virtual void askHandler(const QString& name, QVariant& value) = 0;
    // A variable of the template, or null.
    virtual const Variable* variable(const QString& name) = 0;
};

// `alias."field"` split at the first `."`; std::nullopt for other text.
struct FieldRef {
    QString alias;
    QString field;
};
std::optional<FieldRef> splitFieldRef(const QString& text);

// Evaluates the text of expressions, trying in turn a dataset field, a system variable, the
// handler, a template variable, and last a small Pascal-like expression in which `<name>` asks
// the same sources for `name`. Scripts are never run.
class Evaluator {
  public:
    Evaluator(NameSource& names, const FormatSettings& settings)
        : names_(names), settings_(settings) {}

    // std::nullopt when nobody answers and the text is no valid expression.
    std::optional<Resolved> resolve(const QString& expr);
    // The name lookup alone (no expression).
    std::optional<Resolved> get(const QString& name);

    const FormatSettings& settings() const { return settings_; }

  private:
    friend class ExpressionParser;
    NameSource& names_;
    const FormatSettings& settings_;
    int depth_ = 0;
    bool overflow_ = false; // nesting went too deep: the whole expression fails
};

// Memo text with each expression between the delimiters replaced by its formatted value.
// Expression i uses formats[i] (the last one repeats); an inline " #format" overrides it.
struct ExpandOptions {
    QString open = QStringLiteral("[");
    QString close = QStringLiteral("]");
    const std::vector<DisplayFormat>* formats = nullptr;
    bool hideZeros = false;
    bool stripHtmlTags = false;
};
QString expandText(const QString& text, const ExpandOptions& options, Evaluator& evaluator);

// Removes the simple HTML tags a memo may hold (<b>, <i>, <u>, <sub>, <sup>, <font>, <br>).
QString stripHtmlTags(const QString& text);

} // namespace report
