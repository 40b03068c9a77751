#include "platform/ui/application.h"

#include "platform/ui/handler.h"
#include "platform/ui/message_box.h"

#include <new>
#include <string_view>
#include <typeinfo>

namespace widgets {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        showDefaultError(e);
    }
    return true;
}

namespace {

// A class of namespace std, by its mangled name (Itanium C++ ABI, as g++ and clang use it).
bool isStandardLibraryError(const std::exception& error) {
    const std::string_view name = typeid(error).name();
    return name.starts_with("St") || name.starts_with("NSt");
}

bool isAscii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

} // namespace

QString errorText(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return QStringLiteral("Bellek Yetersiz. İşlem Tamamlanamadı.!");
    const QString text = QString::fromUtf8(error.what());
    // The program raises standard errors too (a list index, a conversion), always with a
    // Turkish text; the library's own texts are plain ASCII English.
    if (isStandardLibraryError(error) && isAscii(text))
        return QStringLiteral("Beklenmeyen Bir Hata Oluştu. İşlem Tamamlanamadı.!\n(") + text +
               QLatin1Char(')');
    return text;
}

void showDefaultError(const std::exception& error) {
    showErrorMessage(errorText(error));
}

} // namespace widgets
