#include "core/startup.h"
#include "forms/untMain.h"
#include "forms/untSettings.h"
#include "platform/ui/application.h"
#include "platform/ui/message_box.h"

int main(int argc, char** argv) {
    ui::Application app(argc, argv);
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
        ui::showErrorMessage(QString::fromUtf8(e.what()));
        return 1;
    }
}
