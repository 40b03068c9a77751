/*
 * Limits typing with a validator that compares each new text with the text before it, trims only
 * the inserted stretch and always accepts, so a longer text set whole survives.
 */
#include "platform/ui/typed_length.h"

#include <QLineEdit>
#include <QPointer>
#include <QValidator>
#include <algorithm>

namespace widgets {
namespace {

// QLineEdit validates after its text has changed, so the text before the edit is kept here.
class TypedLengthValidator : public QValidator {
  public:
    TypedLengthValidator(QLineEdit* edit, int maxLength)
        : QValidator(edit), maxLength_(maxLength), before_(edit->text()) {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { before_ = t; });
    }

    State validate(QString& input, int& pos) const override {
        const QString& old = before_;
        qsizetype prefix = 0;
        const qsizetype common = std::min(old.size(), input.size());
        while (prefix < common && old[prefix] == input[prefix])
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < common - prefix &&
               old[old.size() - 1 - suffix] == input[input.size() - 1 - suffix])
            ++suffix;
        const qsizetype inserted = input.size() - prefix - suffix;
        const qsizetype kept = prefix + suffix;
        // With a limit of 5, "abcd" becoming "abXYZcd" gives prefix 2, suffix 2, inserted 3 and
        // room 1: the result is "abXcd", cursor at 3. A deletion makes inserted negative and
        // always passes.
        const qsizetype room = std::max<qsizetype>(0, maxLength_ - kept);
        if (inserted > room) {
            input.remove(prefix + room, inserted - room);
            pos = static_cast<int>(prefix + room);
        }
        return Acceptable;
    }

  private:
    int maxLength_;
    QString before_;
};

} // namespace

void limitTypedLength(QLineEdit* edit, int maxLength) {
    edit->setValidator(new TypedLengthValidator(edit, maxLength));
}

// With the validator removed, setText cannot trim the text; the textChanged connection still
// records it as the text before the next edit.
void setTextWhole(QLineEdit* edit, const QString& text) {
    QPointer<const QValidator> validator = edit->validator();
    edit->setValidator(nullptr);
    edit->setText(text);
    edit->setValidator(validator);
}

} // namespace widgets
