/*
 * Builds a margin-free frame whose one centred label shows a picture from the "forms" resource,
 * which Q_INIT_RESOURCE registers before the pixmap is loaded.
 */
#include "forms/untFrameDovrane.h"

#include <QLabel>
#include <QVBoxLayout>

TFrameDovrane::TFrameDovrane(QWidget* AOwner) : QFrame(AOwner) {
    Q_INIT_RESOURCE(forms);
    setObjectName(QStringLiteral("FrameDovrane"));
    resize(218, 213);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(QPixmap(QStringLiteral(":/forms/iletisim.png")));
    layout->addWidget(Image1);
}
