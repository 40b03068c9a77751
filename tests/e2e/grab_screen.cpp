// Saves the X screen as a PNG: grab_screen <out.png> [width height]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QScreen* screen = QGuiApplication::primaryScreen();
    const int w = argc > 3 ? atoi(argv[2]) : -1;
    const int h = argc > 3 ? atoi(argv[3]) : -1;
    const QPixmap shot = screen->grabWindow(0, 0, 0, w, h);
    return shot.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
