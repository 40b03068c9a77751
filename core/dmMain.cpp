/*
 * Making the data module sets a 60-second command timeout on QryGenel. Destroying it closes spDo,
 * then ConnMain, and clears dmdPrj when dmdPrj points at it.
 */
#include "core/dmMain.h"

TdmdPrj* dmdPrj = nullptr;

TdmdPrj::TdmdPrj(QObject* AOwner) : QObject(AOwner) {
    setObjectName(QStringLiteral("dmdPrj"));
    DataModuleCreate(this);
}

TdmdPrj::~TdmdPrj() {
    DataModuleDestroy(this);
    if (dmdPrj == this)
        dmdPrj = nullptr;
}

void TdmdPrj::DataModuleCreate(QObject* /*Sender*/) {
    QryGenel.setCommandTimeout(60000);
}

void TdmdPrj::DataModuleDestroy(QObject* /*Sender*/) {
    spDo.close();
    ConnMain.close();
}
