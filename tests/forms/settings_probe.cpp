// Started by the restart test: start-up gives up for want of a connection, the settings
// dialog is unlocked and saved with the connection string of argv[2]; the run after the
// restart reports where and with what command line it runs.
#include "core/startup.h"
#include "forms/untSettings.h"
#include "platform/ui/application.h"
#include "platform/ui/message_box.h"
#include "tests/forms/controls.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>

namespace {

QString outPath;

void report(const QByteArray& line) {
    QFile f(outPath);
    f.open(QIODevice::Append);
    f.write(line + "\n");
}

class Answering : public widgets::MessagePresenter {
  public:
    widgets::BoxResult show(const widgets::MessageRequest& r) override {
        report("message: " + r.text.toUtf8());
        return r.buttons == widgets::BoxButtons::YesNo ? widgets::BoxResult::Yes
                                                       : widgets::BoxResult::Ok;
    }
};

} // namespace

int main(int argc, char** argv) {
    widgets::Application app(argc, argv);
    outPath = QString::fromLocal8Bit(argv[1]);
    if (QFile::exists(outPath)) {
        report(QDir::currentPath().toUtf8());
        QByteArray args;
        for (int i = 0; i < argc; ++i)
            args += QByteArray(argv[i]) + "|";
        report(args);
        return 0;
    }
    report("first");
    Answering answering;
    widgets::setMessagePresenter(&answering);

    const QString connStr = QString::fromLocal8Bit(argv[2]);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<TfrmSettings*>(QApplication::activeModalWidget());
        if (!d)
            return;
        timer.stop();
        const auto ctl = controls(*d);
        report(ctl.pnlSettings->isVisible() ? "dialog unlocked" : "dialog locked");
        ctl.edtPass->setText(QStringLiteral("40953617"));
        ctl.sBitBtn2->click();
        ctl.edtConnStr->setText(connStr);
        ctl.btnSave->click();
        report("not restarted");
    });
    timer.start(10);

    TStartupHooks hooks;
    hooks.ShowSettingsDialog = ShowSettingsDialogModal;
    RunStartupSequence(hooks);
    return 0;
}
