#pragma once
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/stored_proc.h"

#include <QObject>

// The data module: the shared database connection and stored-procedure object of the run.
class TdmdPrj : public QObject {
    Q_OBJECT
  public:
    explicit TdmdPrj(QObject* AOwner = nullptr);
    ~TdmdPrj() override;

    db::Connection ConnMain;
    db::Query QryGenel{&ConnMain};
    db::StoredProc spDo{&ConnMain};

  public slots:
    void DataModuleCreate(QObject* Sender);
    void DataModuleDestroy(QObject* Sender);
};

extern TdmdPrj* dmdPrj;
