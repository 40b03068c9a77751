#include "forms/untFrameSettings.h"

TFrameSettings::TFrameSettings(QWidget* AOwner) : QFrame(AOwner) {
    setObjectName(QStringLiteral("FrameSettings"));
}
