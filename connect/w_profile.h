#pragma once
// Saves or edits a profile: its name, server name, user ID, environment and colour, and whether
// the password is remembered (in the keyring, never here). The dialog only gathers the answer;
// the Logon dialog stores it.
#include "connect/profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class w_profile : public QDialog {
    Q_OBJECT
public:
    // profile fills the fields; a profile without an id is a new one, and its Remember password
    // starts ticked but for Production.
    explicit w_profile(const profiles::Profile& profile, QWidget* parent = nullptr);

    // What the fields say now, with the id it was opened with.
    profiles::Profile profile() const;
    // The colour as a user picking it would set it.
    void setColour(const QColor& colour);

    QLabel* st_name = nullptr;
    QLineEdit* sle_name = nullptr;
    QLabel* st_server = nullptr;
    QLineEdit* sle_server = nullptr;
    QLabel* st_user = nullptr;
    QLineEdit* sle_user = nullptr;
    QLabel* st_environment = nullptr;
    QComboBox* ddlb_environment = nullptr;
    QLabel* st_colour = nullptr;
    QPushButton* cb_colour = nullptr;
    QCheckBox* cbx_remember = nullptr;
    QPushButton* cb_ok = nullptr;
    QPushButton* cb_cancel = nullptr;

private:
    void buildLayout();
    void environmentChosen();
    void pickColour();
    void showColour();
    void checkEntries();

    profiles::Profile m_profile;
    bool m_colourChosen = false;
    bool m_rememberChosen = false;
};
