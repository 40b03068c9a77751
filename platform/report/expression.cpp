/*
 * Evaluates report expressions and expands bracketed expressions inside text. ExpressionParser
 * reads Pascal-style syntax by recursive descent and computes values as it reads, calling back
 * into Evaluator::get for <name> references; get in turn may parse a variable's value with a new
 * parser, so both share the evaluator's depth counter and overflow flag to stop runaway recursion.
 * resolve tries a value as a name first and as an expression second. expand finds each open/close
 * pair, expands nested pairs, resolves the inner expression and formats it with an inline or
 * positional format.
 */
#include "platform/report/expression.h"

#include "platform/report/expression_builtins.h"

#include <QRegularExpression>
#include <limits>

namespace report {

using namespace expr;

namespace {

// Shared limit for parser grammar recursion and for nested name lookups through Evaluator::get.
constexpr int kMaxDepth = 48;

// Counts depth for one scope and undoes the count on any exit, including a thrown EvalError.
struct DepthGuard {
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    int& depth;
};

bool isIdentStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool isIdentChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Skips a quoted part starting at i; returns the index after it, or i when unterminated.
qsizetype skipQuoted(const QString& s, qsizetype i) {
    const QChar q = s[i];
    const qsizetype end = s.indexOf(q, i + 1);
    return end < 0 ? i : end + 1;
}

} // namespace

// Recursive descent over Pascal-style expressions, evaluating as it reads.
class ExpressionParser {
  public:
    ExpressionParser(Evaluator& ev, const QString& src) : ev_(ev), s_(src) {}

    // The whole source must be consumed; trailing text such as ")" or a second comparison throws
    // EvalError.
    QVariant parseAll() {
        QVariant v = expression();
        skipSpace();
        if (pos_ != s_.size())
            throw EvalError{};
        return v;
    }

  private:
    // ---- lexing
    void skipSpace() {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
    }
    bool atChar(QChar c) {
        skipSpace();
        return pos_ < s_.size() && s_[pos_] == c;
    }
    bool eat(QStringView op) {
        skipSpace();
        if (QStringView(s_).mid(pos_).startsWith(op)) {
            pos_ += op.size();
            return true;
        }
        return false;
    }
    // Matches a keyword case-insensitively only when no identifier character follows, so "order"
    // is not read as "or" plus "der".
    bool eatWord(QStringView word) {
        skipSpace();
        const QStringView rest = QStringView(s_).mid(pos_);
        if (!rest.startsWith(word, Qt::CaseInsensitive))
            return false;
        if (rest.size() > word.size() && isIdentChar(rest[word.size()]))
            return false;
        pos_ += word.size();
        return true;
    }

    // ---- conversions
    double num(const QVariant& v) const { return values_.num(v); }
    QString str(const QVariant& v) const { return values_.str(v); }
    bool truth(const QVariant& v) const { return values_.truth(v); }
    qlonglong integer(const QVariant& v) const { return values_.integer(v); }

    // ---- grammar
    QVariant expression() {
        DepthGuard guard(depth_);
        if (depth_ > kMaxDepth)
            throw EvalError{};
        QVariant left = simple();
        // Two-character operators are listed before their one-character prefixes so "<=" is not
        // read as "<" followed by "=".
        static const char16_t* ops[] = {u"<>", u"<=", u">=", u"=", u"<", u">"};
        for (const char16_t* op : ops) {
            if (eat(QStringView(op))) {
                const QVariant right = simple();
                const int c = compare(left, right);
                const QStringView o(op);
                bool r = false;
                if (o == QLatin1String("="))
                    r = c == 0;
                else if (o == QLatin1String("<>"))
                    r = c != 0;
                else if (o == QLatin1String("<"))
                    r = c < 0;
                else if (o == QLatin1String(">"))
                    r = c > 0;
                else if (o == QLatin1String("<="))
                    r = c <= 0;
                else
                    r = c >= 0;
                return r;
            }
        }
        return left;
    }

    int compare(const QVariant& a, const QVariant& b) {
        // Numbers, dates and nulls compare numerically unless both sides are null. A bool on
        // either side compares as truth values with false below true; anything else compares as
        // text.
        const bool numeric = (isNumber(a) || isNull(a) || isDate(a)) &&
                             (isNumber(b) || isNull(b) || isDate(b)) && !(isNull(a) && isNull(b));
        if (numeric) {
            const double x = num(a), y = num(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        if (a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool) {
            const bool x = truth(a), y = truth(b);
            return x == y ? 0 : (x ? 1 : -1);
        }
        const int c = QString::compare(str(a), str(b));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }

    // Additive level: +, -, or and xor share one precedence and associate left, as in Pascal.
    QVariant simple() {
        QVariant left = term();
        for (;;) {
            if (eat(u"+")) {
                left = add(left, term());
            } else if (eat(u"-")) {
                const QVariant right = term();
                if (isInteger(left) && isInteger(right))
                    left = left.toLongLong() - right.toLongLong();
                else
                    left = fromDouble(num(left) - num(right));
            } else if (eatWord(u"or")) {
                left = logic(
                    left, term(), [](bool x, bool y) { return x || y; },
                    [](qlonglong x, qlonglong y) { return x | y; });
            } else if (eatWord(u"xor")) {
                left = logic(
                    left, term(), [](bool x, bool y) { return x != y; },
                    [](qlonglong x, qlonglong y) { return x ^ y; });
            } else {
                return left;
            }
        }
    }

    QVariant add(const QVariant& a, const QVariant& b) {
        // A string on either side makes + a concatenation: 'a' + 1 gives "a1".
        if (isString(a) || isString(b))
            return str(a) + str(b);
        if (isInteger(a) && isInteger(b)) {
            qlonglong r = 0;
            // Integer sums that would overflow fall through to a double result instead of
            // wrapping.
            if (!__builtin_add_overflow(a.toLongLong(), b.toLongLong(), &r))
                return r;
        }
        return fromDouble(num(a) + num(b));
    }

    template <class B, class I>
    QVariant logic(const QVariant& a, const QVariant& b, B boolOp, I intOp) {
        if (isInteger(a) && isInteger(b))
            return intOp(a.toLongLong(), b.toLongLong());
        return boolOp(truth(a), truth(b));
    }

    QVariant term() {
        QVariant left = factor();
        for (;;) {
            if (eat(u"*")) {
                const QVariant right = factor();
                qlonglong r = 0;
                if (isInteger(left) && isInteger(right) &&
                    !__builtin_mul_overflow(left.toLongLong(), right.toLongLong(), &r))
                    left = r;
                else
                    left = fromDouble(num(left) * num(right));
            } else if (eat(u"/")) {
                // Slash always yields a real; a zero divisor raises EvalError.
                const double d = num(factor());
                if (d == 0)
                    throw EvalError{};
                left = fromDouble(num(left) / d);
            } else if (eatWord(u"div") || eatWord(u"mod")) {
                // eatWord has just consumed three characters, so the last three tell div from mod.
                const bool isDiv =
                    s_.mid(pos_ - 3, 3).compare(QLatin1String("div"), Qt::CaseInsensitive) == 0;
                const qlonglong x = integer(left), y = integer(factor());
                // Both a zero divisor and min / -1, which overflows a 64-bit integer, raise
                // EvalError.
                if (y == 0 || (x == std::numeric_limits<qlonglong>::min() && y == -1))
                    throw EvalError{};
                left = isDiv ? x / y : x % y;
            } else if (eatWord(u"and")) {
                left = logic(
                    left, factor(), [](bool x, bool y) { return x && y; },
                    [](qlonglong x, qlonglong y) { return x & y; });
            } else {
                return left;
            }
        }
    }

    QVariant factor() {
        // factor guards depth itself because chains like "not not -x" recurse here without passing
        // through expression.
        DepthGuard guard(depth_);
        if (depth_ > kMaxDepth)
            throw EvalError{};
        if (eatWord(u"not")) {
            const QVariant v = factor();
            // not on an integer flips every bit, so not 0 gives -1; otherwise it negates truth.
            if (isInteger(v))
                return ~v.toLongLong();
            return !truth(v);
        }
        if (eat(u"-")) {
            const QVariant v = factor();
            // Negating the smallest 64-bit integer would overflow, so that case becomes a double.
            if (isInteger(v) && v.toLongLong() != std::numeric_limits<qlonglong>::min())
                return -v.toLongLong();
            return fromDouble(-num(v));
        }
        if (eat(u"+"))
            return QVariant(num(factor()));
        return primary();
    }

    QVariant primary() {
        skipSpace();
        if (pos_ >= s_.size())
            throw EvalError{};
        const QChar c = s_[pos_];
        // A leading dot counts as a number only when a digit follows, as in ".5".
        if (c.isDigit() ||
            (c == QLatin1Char('.') && pos_ + 1 < s_.size() && s_[pos_ + 1].isDigit()))
            return number();
        if (c == QLatin1Char('$'))
            return hexNumber();
        if (c == QLatin1Char('\'') || c == QLatin1Char('#'))
            return stringLiteral();
        // '<' reaches primary only at the start of an operand; as a comparison it is consumed in
        // expression.
        if (c == QLatin1Char('<'))
            return reference();
        if (c == QLatin1Char('(')) {
            ++pos_;
            QVariant v = expression();
            if (!eat(u")"))
                throw EvalError{};
            return v;
        }
        if (isIdentStart(c))
            return identifier();
        throw EvalError{};
    }

    QVariant number() {
        const qsizetype start = pos_;
        bool isFloat = false;
        while (pos_ < s_.size() && s_[pos_].isDigit())
            ++pos_;
        // The fraction is taken only when a digit follows the dot, and the exponent only when
        // digits follow "e", optionally after a sign: "1.5e3" reads as real, "12" as integer.
        if (pos_ + 1 < s_.size() && s_[pos_] == QLatin1Char('.') && s_[pos_ + 1].isDigit()) {
            isFloat = true;
            ++pos_;
            while (pos_ < s_.size() && s_[pos_].isDigit())
                ++pos_;
        }
        if (pos_ < s_.size() && (s_[pos_] == QLatin1Char('e') || s_[pos_] == QLatin1Char('E'))) {
            qsizetype p = pos_ + 1;
            if (p < s_.size() && (s_[p] == QLatin1Char('+') || s_[p] == QLatin1Char('-')))
                ++p;
            if (p < s_.size() && s_[p].isDigit()) {
                isFloat = true;
                pos_ = p;
                while (pos_ < s_.size() && s_[pos_].isDigit())
                    ++pos_;
            }
        }
        const QString text = s_.mid(start, pos_ - start);
        bool ok = false;
        if (!isFloat) {
            // An integer literal too large for 64 bits fails toLongLong and is read as a double
            // instead.
            const qlonglong v = text.toLongLong(&ok);
            if (ok)
                return v;
        }
        const double d = text.toDouble(&ok);
        if (!ok)
            throw EvalError{};
        return fromDouble(d);
    }

    QVariant hexNumber() {
        const qsizetype start = ++pos_;
        while (pos_ < s_.size() && isxdigit(s_[pos_].toLatin1()))
            ++pos_;
        bool ok = false;
        // "$FF" gives 255; a bare "$" leaves an empty digit run, which fails to convert and raises
        // EvalError.
        const qlonglong v = s_.mid(start, pos_ - start).toLongLong(&ok, 16);
        if (!ok)
            throw EvalError{};
        return v;
    }

    // 'text', with '' for a quote, and #13 character codes, in any sequence.
    QVariant stringLiteral() {
        QString out;
        for (;;) {
            if (pos_ < s_.size() && s_[pos_] == QLatin1Char('\'')) {
                ++pos_;
                for (;;) {
                    if (pos_ >= s_.size())
                        throw EvalError{};
                    if (s_[pos_] == QLatin1Char('\'')) {
                        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == QLatin1Char('\'')) {
                            out += QLatin1Char('\'');
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    out += s_[pos_++];
                }
            } else if (pos_ < s_.size() && s_[pos_] == QLatin1Char('#')) {
                const qsizetype start = ++pos_;
                while (pos_ < s_.size() && s_[pos_].isDigit())
                    ++pos_;
                bool ok = false;
                const int code = s_.mid(start, pos_ - start).toInt(&ok);
                if (!ok || code < 0 || code > 0xFFFF)
                    throw EvalError{};
                out += QChar(char16_t(code));
            } else {
                return out;
            }
        }
    }

    // <name>: the name goes to the same sources as a bracket expression.
    QVariant reference() {
        qsizetype i = pos_ + 1;
        while (i < s_.size() && s_[i] != QLatin1Char('>')) {
            if (s_[i] == QLatin1Char('"')) {
                const qsizetype next = skipQuoted(s_, i);
                i = next == i ? i + 1 : next;
            } else {
                ++i;
            }
        }
        // A missing '>' or an empty name "<>" is an error.
        if (i >= s_.size() || i == pos_ + 1)
            throw EvalError{};
        const QString name = s_.mid(pos_ + 1, i - pos_ - 1);
        pos_ = i + 1;
        const auto r = ev_.get(name);
        // A depth overflow deeper in the lookup chain is turned into an error so the whole
        // evaluation fails.
        if (ev_.overflow_)
            throw EvalError{};
        // A name nobody knows evaluates to a null QVariant rather than an error.
        return r ? r->value : QVariant();
    }

    QVariant identifier() {
        const qsizetype start = pos_;
        while (pos_ < s_.size() && isIdentChar(s_[pos_]))
            ++pos_;
        // Identifiers are case-insensitive: names are lowercased before matching constants and
        // builtins.
        const QString name = s_.mid(start, pos_ - start).toLower();
        QVariantList args;
        bool call = false;
        if (atChar(QLatin1Char('('))) {
            call = true;
            ++pos_;
            if (!eat(u")")) {
                do {
                    args << expression();
                } while (eat(u","));
                if (!eat(u")"))
                    throw EvalError{};
            }
        }
        // true, false, null and nil are constants only when written without parentheses; "true()"
        // goes to the builtin lookup.
        if (!call) {
            if (name == QLatin1String("true"))
                return true;
            if (name == QLatin1String("false"))
                return false;
            if (name == QLatin1String("null") || name == QLatin1String("nil"))
                return QVariant();
        }
        return function(name, args);
    }

    QVariant function(const QString& name, const QVariantList& args) {
        const Builtin* f = findBuiltin(name);
        // Any other bare identifier is looked up as a zero-argument builtin, and the argument
        // count must match the builtin's arity exactly.
        if (!f || args.size() != f->arity)
            throw EvalError{}; // unknown identifier or function, or wrong argument count
        return f->call(args, values_);
    }

    Evaluator& ev_;
    // values_ reads ev_.settings(), so ev_ must stay declared before it to be initialized first.
    const ValueRules values_{ev_.settings()};
    // Held by reference: the source string must outlive the parser.
    const QString& s_;
    qsizetype pos_ = 0;
    int depth_ = 0;
};

// Splits alias."field" into its two parts: Orders."Total" gives alias Orders and field Total. An
// empty alias or a missing closing quote gives no result.
std::optional<FieldRef> splitFieldRef(const QString& text) {
    const qsizetype dot = text.indexOf(QLatin1String(".\""));
    if (dot <= 0 || !text.endsWith(QLatin1Char('"')) || text.size() < dot + 3)
        return std::nullopt;
    return FieldRef{text.left(dot), text.mid(dot + 2, text.size() - dot - 3)};
}

// Lookup order: alias."field", then a system variable, then the ask handler, then a report
// variable. The depth check comes before the guard so overflow is flagged without going deeper.
std::optional<Resolved> Evaluator::get(const QString& name) {
    if (depth_ > kMaxDepth) {
        overflow_ = true;
        return std::nullopt;
    }
    DepthGuard guard(depth_);
    if (auto ref = splitFieldRef(name))
        if (auto r = names_.field(ref->alias, ref->field))
            return r;
    if (auto v = names_.systemVariable(name))
        return Resolved{*v, valueText(*v, settings_)};
    QVariant answer;
    names_.askHandler(name, answer);
    if (answer.isValid())
        return Resolved{answer, valueText(answer, settings_)};
    if (const Variable* var = names_.variable(name)) {
        // A declared variable that is unset or blank resolves to an empty value, which still
        // counts as found.
        if (!var->hasValue || var->value.trimmed().isEmpty())
            return Resolved{};
        // A multi-line value is kept as literal text rather than parsed as an expression.
        if (var->value.contains(QLatin1Char('\n')) || var->value.contains(QLatin1Char('\r')))
            return Resolved{var->value, var->value};
        try {
            ExpressionParser parser(*this, var->value);
            const QVariant v = parser.parseAll();
            return Resolved{v, valueText(v, settings_)};
        } catch (const EvalError&) {
            return Resolved{};
        }
    }
    return std::nullopt;
}

std::optional<Resolved> Evaluator::resolve(const QString& expr) {
    if (depth_ > kMaxDepth) {
        overflow_ = true;
        return std::nullopt;
    }
    // The overflow flag is cleared only on a top-level call, so an overflow in any nested lookup
    // survives back to the outermost resolve.
    if (depth_ == 0)
        overflow_ = false;
    DepthGuard guard(depth_);
    // A known name wins; only an unknown name is parsed as an expression, and parse errors leave
    // the result empty.
    std::optional<Resolved> r = get(expr);
    if (!r && !overflow_) {
        try {
            ExpressionParser parser(*this, expr);
            const QVariant v = parser.parseAll();
            r = Resolved{v, valueText(v, settings_)};
        } catch (const EvalError&) {
        }
    }
    // Any overflow during this evaluation discards the result.
    if (overflow_)
        return std::nullopt;
    return r;
}

namespace {

// Index of the close delimiter matching an open one that ends before `from`, or -1.
qsizetype findClose(const QString& text, qsizetype from, const QString& open,
                    const QString& close) {
    // Quoted runs are skipped, and close is tested before open, so identical delimiters end at the
    // first match. Example: "[a[b]c]" from index 1 with "[" and "]" returns 6.
    int depth = 1;
    qsizetype i = from;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype next = skipQuoted(text, i);
            if (next != i) {
                i = next;
                continue;
            }
        }
        if (QStringView(text).mid(i).startsWith(close)) {
            if (--depth == 0)
                return i;
            i += close.size();
            continue;
        }
        if (QStringView(text).mid(i).startsWith(open)) {
            ++depth;
            i += open.size();
            continue;
        }
        ++i;
    }
    return -1;
}

// Splits "expr #n%2.2f" into the expression and its inline format.
std::pair<QString, std::optional<DisplayFormat>> splitInlineFormat(const QString& e) {
    qsizetype at = -1;
    // Looks for the last " #" outside quotes; the loop sets i to next - 1 because ++i then lands
    // just past the closing quote.
    for (qsizetype i = 0; i + 1 < e.size(); ++i) {
        const QChar c = e[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype next = skipQuoted(e, i);
            if (next != i) {
                i = next - 1;
                continue;
            }
        }
        if (c == QLatin1Char(' ') && e[i + 1] == QLatin1Char('#'))
            at = i;
    }
    if (at < 0)
        return {e, std::nullopt};
    // at + 2 skips the space and '#'. A suffix containing ')' is taken as part of the expression,
    // not as a format: "Sum(x) #n%2.2f" splits, "F(a #1)" does not.
    const QString suffix = e.mid(at + 2);
    if (suffix.contains(QLatin1Char(')')))
        return {e, std::nullopt};
    auto format = parseInlineFormat(suffix);
    if (!format)
        return {e, std::nullopt};
    return {e.left(at), format};
}

} // namespace

QString stripHtmlTags(const QString& text) {
    static const QRegularExpression tags(
        QStringLiteral("<\\s*/?\\s*(b|i|u|s|sub|sup|font|br)(\\s[^>]*)?/?>"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    // Line breaks become newlines before the other tags are removed, so they are not lost.
    out.replace(QRegularExpression(QStringLiteral("<\\s*br\\s*/?>"),
                                   QRegularExpression::CaseInsensitiveOption),
                QStringLiteral("\n"));
    out.remove(tags);
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    out.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    // &amp; is decoded last so "&amp;lt;" yields the text "&lt;" rather than "<".
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return out;
}

namespace {

// Limit on how deeply delimited expressions inside an expression are expanded.
constexpr int kMaxNesting = 16;

QString expand(const QString& text, const ExpandOptions& o, Evaluator& ev, int nesting) {
    const auto literal = [&](const QString& part) {
        return o.stripHtmlTags ? stripHtmlTags(part) : part;
    };
    // Without both delimiters there is nothing to expand; only the HTML stripping applies.
    if (o.open.isEmpty() || o.close.isEmpty())
        return literal(text);
    QString out;
    int index = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype start = text.indexOf(o.open, i);
        if (start < 0) {
            out += literal(text.mid(i));
            break;
        }
        const qsizetype end = findClose(text, start + o.open.size(), o.open, o.close);
        // An open delimiter without its close leaves the rest of the text as literal.
        if (end < 0) {
            out += literal(text.mid(i));
            break;
        }
        out += literal(text.mid(i, start - i));
        QString expr = text.mid(start + o.open.size(), end - start - o.open.size());
        // Inner delimited parts are expanded first so their values become part of this
        // expression's source; the inner pass uses no positional formats and no HTML stripping.
        if (expr.contains(o.open) && nesting < kMaxNesting) {
            ExpandOptions inner = o;
            inner.formats = nullptr;
            inner.stripHtmlTags = false;
            expr = expand(expr, inner, ev, nesting + 1);
        }
        auto [source, inlineFormat] = splitInlineFormat(expr);
        DisplayFormat format;
        if (inlineFormat)
            format = *inlineFormat;
        else if (o.formats && !o.formats->empty())
            format = (*o.formats)[std::min<size_t>(index, o.formats->size() - 1)];
        // An unresolved expression adds nothing but still advances the format index.
        if (auto r = ev.resolve(source))
            out += formatValue(r->value, r->text, format, ev.settings(), o.hideZeros);
        ++index;
        i = end + o.close.size();
    }
    return out;
}

} // namespace

QString expandText(const QString& text, const ExpandOptions& o, Evaluator& ev) {
    return expand(text, o, ev, 0);
}

} // namespace report
