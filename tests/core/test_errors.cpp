/*
 * Tests how widgets::errorText turns exceptions into texts. Out-of-memory errors give a fixed
 * Turkish text. Other standard exceptions give the "unexpected" text followed by their what() in
 * parentheses on a new line. The program's own error types give their text alone. The second test
 * sends a failing event and runs a failing handler, and checks that both reach the recorded
 * message boxes instead of escaping.
 */
#include "platform/db/types.h"
#include "platform/ini/ini_file.h"
#include "platform/report/report_error.h"
#include "platform/ui/application.h"
#include "platform/ui/handler.h"
#include "printing/print_error.h"
#include "tests/support/recording_messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const QString kOutOfMemory = QStringLiteral("Bellek Yetersiz. İşlem Tamamlanamadı.!");
const QString kUnexpected = QStringLiteral("Beklenmeyen Bir Hata Oluştu. İşlem Tamamlanamadı.!");

// Returns a placeholder when nothing is thrown, so a case that fails to throw fails the comparison
// visibly.
QString textOf(const std::function<void()>& raise) {
    try {
        raise();
    } catch (const std::exception& e) {
        return widgets::errorText(e);
    }
    return QStringLiteral("<nothing raised>");
}

TEST(DefaultError, TextTable) {
    const struct {
        const char* label;
        std::function<void()> raise;
        // The library texts in the parentheses are those of the GNU standard library.
        QString expected; // a Turkish text and what follows it
    } cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, kOutOfMemory},
        {"array too long", [] { throw std::bad_array_new_length(); }, kOutOfMemory},
        {"library index", [] { (void)std::vector<int>().at(3); },
         kUnexpected + "\n(vector::_M_range_check: __n (which is 3) >= this->size() (which is 0))"},
        {"library conversion", [] { (void)std::stoi("x"); }, kUnexpected + "\n(stoi)"},
        {"string too long", [] { std::string().reserve(std::string().max_size() + 1); },
         kUnexpected + "\n(basic_string::_M_create)"},
        {"a standard error, whatever its text",
         [] { throw std::out_of_range("Liste indeksi sınırların dışında (5)"); },
         kUnexpected + "\n(Liste indeksi sınırların dışında (5))"},
        {"the program's list index",
         [] { throw PrintError("Liste indeksi sınırların dışında (5)"); },
         "Liste indeksi sınırların dışında (5)"},
        {"the program's conversion", [] { throw PrintError("'A1' geçerli bir tam sayı değil"); },
         "'A1' geçerli bir tam sayı değil"},
        {"report", [] { throw report::ReportError("etiket.fr3", "dosya çok büyük"); },
         "etiket.fr3: dosya çok büyük"},
        {"database", [] { throw db::DbError("Veri tabanı hatası: connection lost"); },
         "Veri tabanı hatası: connection lost"},
        {"settings file",
         [] { throw ini::IniFileError("/opt/p/Ayarlar.ini Dosyasına Yazılamadı.!"); },
         "/opt/p/Ayarlar.ini Dosyasına Yazılamadı.!"},
    };
    // Only the type decides the form: an out_of_range carrying the program's own index text still
    // gets the "unexpected" prefix, while PrintError with the same text shows it bare.
    for (const auto& c : cases)
        EXPECT_EQ(textOf(c.raise), c.expected) << c.label;
}

// An object whose event handling runs out of memory.
class Failing : public QObject {
  public:
    // Throws for every event it receives.
    bool event(QEvent*) override { throw std::bad_alloc(); }
};

TEST(DefaultError, OutOfMemoryInAnEventOrAHandlerShowsTurkish) {
    RecordingMessages messages;
    Failing failing;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&failing, &event); // through the application's notify
    // The vector::at failure is an out_of_range, so its box text starts with the "unexpected"
    // text.
    widgets::runHandler([] { (void)std::vector<int>().at(0); });
    // Exactly one box per failure, in order; only the out-of-memory one is checked for the error
    // icon.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, kOutOfMemory);
    EXPECT_EQ(messages.shown[0].icon, widgets::BoxIcon::Error);
    EXPECT_TRUE(messages.shown[1].text.startsWith(kUnexpected));
}

} // namespace
