/*
 * An application object that catches exceptions escaping event delivery and shows them instead of
 * ending the program. It also turns an exception into the text the operator reads.
 */
#include "platform/ui/application.h"

#include "platform/os/program_error.h"
#include "platform/ui/handler.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_keys.h"

#include <new>

namespace widgets {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    installModalKeys();
}

// SilentAbort ends the event quietly, and any other std::exception is shown. In both cases true is
// returned, as if the event had been handled. Exceptions that do not derive from std::exception
// are not caught here.
bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        showDefaultError(e);
    }
    return true;
}

// bad_alloc is tested first, then the program's own errors, whose text is shown as is. Anything
// else gets the generic text with what() in parentheses.
QString errorText(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return QStringLiteral("Bellek Yetersiz. İşlem Tamamlanamadı.!");
    if (const auto* own = dynamic_cast<const os::ProgramError*>(&error))
        return own->text();
    return QStringLiteral("Beklenmeyen Bir Hata Oluştu. İşlem Tamamlanamadı.!\n(") +
           QString::fromUtf8(error.what()) + QLatin1Char(')');
}

void showDefaultError(const std::exception& error) {
    showErrorMessage(errorText(error));
}

} // namespace widgets
