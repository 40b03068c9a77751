/*
 * Builds a frame with one flat, unfocusable button above a stretch. Each click creates a settings
 * dialog, runs it modally and destroys it when the handler returns.
 */
#include "forms/untFrameSettings.h"

#include "platform/ui/handler.h"
#include "platform/ui/window.h"

#include "forms/untSettings.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

TFrameSettings::TFrameSettings(QWidget* AOwner) : QFrame(AOwner) {
    setObjectName(QStringLiteral("FrameSettings"));
    resize(214, 51);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    btnSettings = new QPushButton(QStringLiteral("Program Ayarları"), this);
    btnSettings->setObjectName(QStringLiteral("btnSettings"));
    btnSettings->setFlat(true);
    btnSettings->setFocusPolicy(Qt::NoFocus);
    btnSettings->setFixedHeight(30);
    layout->addWidget(btnSettings);
    layout->addStretch();
    widgets::connectHandler(btnSettings, &QPushButton::clicked, this,
                            &TFrameSettings::btnSettingsClick);
}

void TFrameSettings::btnSettingsClick(QObject* /*Sender*/) {
    // A fresh, locked dialog each time; releasing it closes its connection and its records.
    const auto dialog = std::make_unique<TfrmSettings>(nullptr);
    // execModal blocks until the dialog closes; the dialog has no parent, so the unique_ptr is
    // what deletes it.
    widgets::execModal(dialog.get());
}
