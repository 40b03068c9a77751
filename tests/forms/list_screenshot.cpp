// Saves a picture of the article list over the demo database: list_screenshot <out.png>
#include "core/dmMain.h"
#include "core/untGeneral.h"
#include "forms/untlstStok.h"
#include "platform/os/regional.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    os::setRegionalSettings(os::turkishRegionalSettings());
    QTemporaryDir dir;
    const QString db = dir.filePath("demo.sqlite");
    QFile::copy(QStringLiteral(PILVONEX_BUILD_DIR "/db/demo.sqlite"), db);
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    dmdPrj = new TdmdPrj();
    dmdPrj->ConnMain.setConnectionString("Provider=SQLite;Data Source=" + db);
    Depo = new TDepo(2, 2, 200, "KADIKOY", "Kadıköy Şube");

    TfrmlstStok frm(nullptr, false, QString(), QString(), QString());
    frm.show();
    QTest::qWaitForWindowExposed(&frm);
    // A search by name, then a few rows down, as an operator would leave it.
    QLineEdit* name = frm.FindSearchBox(u"STOKADI");
    name->setFocus();
    QTest::keyClicks(name, "su");
    QTest::keyClick(name, Qt::Key_Return);
    QTest::keyClick(name, Qt::Key_Down);
    QTest::keyClick(frm.grdListDBTableView1, Qt::Key_Down);
    QTest::keyClick(frm.grdListDBTableView1, Qt::Key_Down);
    QTest::qWait(200);

    // The window with its frame where the window system draws one.
    QPixmap shot;
    if (QScreen* screen = frm.screen(); screen && QGuiApplication::platformName() == "xcb")
        shot = screen->grabWindow(0, frm.frameGeometry().x(), frm.frameGeometry().y(),
                                  frm.frameGeometry().width(), frm.frameGeometry().height());
    if (shot.isNull())
        shot = frm.grab();
    const bool ok = shot.save(QString::fromLocal8Bit(argv[1]));
    delete dmdPrj;
    delete Depo;
    return ok ? 0 : 1;
}
