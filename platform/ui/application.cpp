#include "platform/ui/application.h"

#include "platform/ui/handler.h"
#include "platform/ui/message_box.h"

namespace ui {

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

void showDefaultError(const std::exception& error) {
    showErrorMessage(QString::fromUtf8(error.what()));
}

} // namespace ui
