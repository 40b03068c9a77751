/*
 * Tests that widgets::errorText picks the shown text by exception kind. Allocation failures give a
 * fixed Turkish out-of-memory message. Standard library errors give a fixed "unexpected error"
 * text followed by their what() in parentheses. The program's own error types show their what()
 * unchanged. A second test checks that failures inside event delivery and inside runHandler reach
 * the message box captured by RecordingMessages.
 */
#include "platform/db/types.h"
#include "platform/ini/ini_file.h"
#include "platform/os/program_error.h"
#include "platform/report/report_error.h"
#include "platform/ui/application.h"
#include "platform/ui/handler.h"
#include "tests/support/recording_messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

const QString kOutOfMemory = QStringLiteral("Bellek Yetersiz. İşlem Tamamlanamadı.!");
const QString kUnexpected = QStringLiteral("Beklenmeyen Bir Hata Oluştu. İşlem Tamamlanamadı.!");

// The text shown for what raise throws, and the error's own text.
std::pair<QString, QString> textOf(const std::function<void()>& raise) {
    // When raise throws nothing, the pair is "<nothing raised>" with an empty own text, which the
    // table's ASSERT then stops on, naming the case.
    try {
        raise();
    } catch (const std::exception& e) {
        return {widgets::errorText(e), QString::fromUtf8(e.what())};
    }
    return {QStringLiteral("<nothing raised>"), {}};
}

TEST(DefaultError, TextTable) {
    // Names which of the three expected forms a case must produce.
    enum Shown { OutOfMemory, LibraryText, OwnText };
    const struct {
        const char* label;
        std::function<void()> raise;
        Shown shown;
    } cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, OutOfMemory},
        {"array too long", [] { throw std::bad_array_new_length(); }, OutOfMemory},
        {"library index", [] { (void)std::vector<int>().at(3); }, LibraryText},
        {"library conversion", [] { (void)std::stoi("x"); }, LibraryText},
        {"string too long", [] { std::string().reserve(std::string().max_size() + 1); },
         LibraryText},
        {"a standard error, whatever its text",
         [] { throw std::out_of_range("Liste indeksi sınırların dışında (5)"); }, LibraryText},
        {"the program's own",
         [] { throw os::ProgramError("Liste indeksi sınırların dışında (5)"); }, OwnText},
        {"report", [] { throw report::ReportError("etiket.fr3", "dosya çok büyük"); }, OwnText},
        {"database", [] { throw db::DbError("Veri tabanı hatası: connection lost"); }, OwnText},
        {"settings file",
         [] { throw ini::IniFileError("/opt/p/Ayarlar.ini Dosyasına Yazılamadı.!"); }, OwnText},
    };
    for (const auto& c : cases) {
        const auto [text, own] = textOf(c.raise);
        // Guards that the case really threw and that its what() has text, since every expected
        // form is built from it.
        ASSERT_FALSE(own.isEmpty()) << c.label;
        switch (c.shown) {
        case OutOfMemory:
            EXPECT_EQ(text, kOutOfMemory) << c.label;
            break;
        case LibraryText: // the library's own text, whatever it is, in parentheses
            // The type decides, not the text: the out_of_range case carries the same text as the
            // ProgramError case yet is still wrapped, giving kUnexpected, a newline and "(Liste
            // indeksi sınırların dışında (5))".
            EXPECT_EQ(text, kUnexpected + "\n(" + own + ")") << c.label;
            break;
        case OwnText:
            EXPECT_EQ(text, own) << c.label;
            break;
        }
    }
    // Pins the form of ReportError's own text, file name, colon, space, then message, which the
    // table only compared with what().
    EXPECT_EQ(textOf([] { throw report::ReportError("etiket.fr3", "dosya çok büyük"); }).first,
              "etiket.fr3: dosya çok büyük");
}

// An object whose event handling runs out of memory.
class Failing : public QObject {
  public:
    bool event(QEvent*) override { throw std::bad_alloc(); }
};

TEST(DefaultError, OutOfMemoryInAnEventOrAHandlerShowsTurkish) {
    RecordingMessages messages;
    Failing failing;
    QEvent event(QEvent::User);
    // The test expects the bad_alloc thrown by event() to be caught on this path and shown, not to
    // escape sendEvent.
    QCoreApplication::sendEvent(&failing, &event); // through the application's notify
    widgets::runHandler([] { (void)std::vector<int>().at(0); });
    // One message from the event and one from the handler, in that order.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, kOutOfMemory);
    EXPECT_EQ(messages.shown[0].icon, widgets::BoxIcon::Error);
    // Only the start is fixed, because the library's text that follows in parentheses varies.
    EXPECT_TRUE(messages.shown[1].text.startsWith(kUnexpected));
}

} // namespace
