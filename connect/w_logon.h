#pragma once
// The logon dialog: server name, user ID and password; puts the new connection into a slot,
// connects it (retrying with an empty and the fallback server name) and returns a str_sqlca.
#include "connect/str_sqlca.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace db {
class Connection;
}

class w_logon : public QDialog {
    Q_OBJECT
public:
    explicit w_logon(QWidget* parent = nullptr);

    // The fallback server name: "@TNS:" and the network service alias from the settings file
    // vantorin/vantorin.conf in the user's configuration folder (key logon/tns_alias, default "ORCL").
    static QString fallbackServerName();

    QLabel* p_1 = nullptr;
    QLabel* st_1 = nullptr;
    QLineEdit* sle_server = nullptr;
    QLabel* st_2 = nullptr;
    QLineEdit* sle_id = nullptr;
    QLabel* st_3 = nullptr;
    QLineEdit* sle_pwd = nullptr;
    QPushButton* cb_ok = nullptr;
    QPushButton* cb_cancel = nullptr;

    str_sqlca istr_rtn;

    Q_INVOKABLE void ue_ok();
    // Posted when the dialog opens and deliberately empty: the fields are ready as built. Kept as
    // the event the other windows post too, so a start-up step has its place when one is needed.
    Q_INVOKABLE void ue_initialize();

private:
    void cancel();
    void returnRecord();
    long connectWithRetries(db::Connection* slot);
    // closedSlot names the slot whose connection the slots dialog closed for this logon, if any.
    void reportFailure(const db::Connection* slot, const QString& closedSlot);
    void buildLayout();

    QStringList m_attemptErrors;
};
