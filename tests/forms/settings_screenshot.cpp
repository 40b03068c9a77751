// Saves a picture of the unlocked settings dialog over a database:
//   xvfb-run -a env QT_QPA_PLATFORM=xcb settings_screenshot <demo.sqlite> <out.png>
#include "forms/untSettings.h"
#include "platform/os/paths.h"
#include "tests/forms/controls.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Copies the given database into a temporary folder, writes the settings file beside it, and makes
// that folder the executable directory so the dialog reads both. It then unlocks the dialog and
// saves its picture. Returns 2 on too few arguments and 1 if the save fails.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QTemporaryDir dir;
    QFile::copy(QString::fromLocal8Bit(argv[1]), dir.filePath("demo.sqlite"));
    QFile ini(dir.filePath("Ayarlar.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[DB]\r\nCONNSTR=Provider=SQLite;Data Source=demo.sqlite\r\nUSERID=1\r\nDEPOID=2\r\n"
              "BARKODPORT=LPT1\r\n");
    ini.close();
    os::setExecutableDirOverride(dir.path());

    TfrmSettings dialog;
    dialog.show();
    QTest::keyClicks(controls(dialog).edtPass, QStringLiteral("40953617"));
    controls(dialog).sBitBtn2->click();
    // Gives the dialog time to lay out and paint after the unlock, before it is grabbed.
    QTest::qWait(300);
    return dialog.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
