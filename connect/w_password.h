#pragma once
// Asks for a new password, twice, where the database refused the logon because the password has
// expired. OK is enabled once both entries agree and are not empty; the password is handed back by
// newPassword() and kept nowhere else.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class w_password : public QDialog {
    Q_OBJECT
public:
    // user and why (the database's own words) are shown above the fields.
    w_password(const QString& user, const QString& why, QWidget* parent = nullptr);

    QString newPassword() const { return sle_new->text(); }

    QLabel* st_why = nullptr;
    QLabel* st_new = nullptr;
    QLineEdit* sle_new = nullptr;
    QLabel* st_confirm = nullptr;
    QLineEdit* sle_confirm = nullptr;
    QPushButton* cb_ok = nullptr;
    QPushButton* cb_cancel = nullptr;

private:
    void buildLayout(const QString& user, const QString& why);
    void checkEntries();
};
