#include "core/startup.h"
#include "forms/untMain.h"
#include "forms/untSettings.h"
#include "platform/os/heap.h"
#include "platform/ui/application.h"
#include "platform/ui/message_box.h"
#include "platform/ui/translations.h"

int main(int argc, char** argv) {
    os::keepFreedHeap();
    widgets::Application app(argc, argv);
    widgets::installQtTranslations();
    // The name titles the message boxes; a display name would be appended to every caption.
    QApplication::setApplicationName(QStringLiteral("Pilvonex"));
    try {
        TStartupHooks hooks;
        hooks.ShowSettingsDialog = ShowSettingsDialogModal;
        if (!RunStartupSequence(hooks))
            return 0;
        frmMain = new TfrmMain();
        frmMain->show();
        return QApplication::exec();
    } catch (const std::exception& e) {
        // An error that start-up does not catch ends the program.
        widgets::showErrorMessage(widgets::errorText(e));
        return 1;
    }
}
