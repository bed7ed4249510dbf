#pragma once
// The logon dialog: server name, user ID and password; puts the new connection into a slot,
// connects it (retrying with an empty and the fallback server name) and returns a str_sqlca. An
// opener may offer a server name, a QString in the message, which the dialog shows filled in.
#include "connect/profile.h"
#include "connect/str_sqlca.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <functional>
#include <memory>
#include <optional>

namespace rt {
class BusyPointer;
}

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

    // The saved profiles (profile_store.h). Choosing one fills the three fields (the password from
    // the keyring when it is remembered); typing in the list filters it, Enter logs on.
    QLabel* st_profiles = nullptr;
    QLineEdit* sle_filter = nullptr;
    QListWidget* lb_profiles = nullptr;
    QPushButton* cb_save_profile = nullptr;
    QPushButton* cb_edit_profile = nullptr;
    QPushButton* cb_delete_profile = nullptr;
    // What the keyring said about the chosen profile's password, when that needs saying.
    QLabel* st_note = nullptr;

    str_sqlca istr_rtn;

    Q_INVOKABLE void ue_ok();
    // Posted when the dialog opens and deliberately empty: the fields are ready as built. Kept as
    // the event the other windows post too, so a start-up step has its place when one is needed.
    Q_INVOKABLE void ue_initialize();

    // Esc is ignored while the logon connects.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cancel();
    void returnRecord();
    // Connects the slot without waiting: the settings as given, then (with fallbacks) with an empty
    // server name and then the fallback one while an attempt answers -1 for another reason than an
    // expired password; done runs after the last attempt. The fields and buttons are disabled and
    // the pointer busy meanwhile.
    void connectWithRetries(db::Connection* slot, std::function<void()> done, bool fallbacks = true);
    void attempt(db::Connection* slot, std::function<void(long code)> then);
    void setConnecting(bool connecting);
    // What follows the attempts: the record returned, or the failure reported.
    void connected(db::Connection* slot, bool slotWasFree, const QString& slotName);
    // The database refused the password as expired: asks for a new one (w_password) and logs on
    // again, changing it. false when the user declines, and the failure stands.
    bool changePassword(db::Connection* slot, bool slotWasFree, const QString& slotName);
    // A logon the database accepted with a warning (the password expires soon).
    void showWarning(const QString& warning);
    // closedSlot names the slot whose connection the slots dialog closed for this logon, if any.
    void reportFailure(const db::Connection* slot, const QString& closedSlot);
    void buildLayout();
    QLayout* buildProfilesLayout();

    // Profiles: the list as saved, the one chosen (with the fields it filled, while unchanged) and
    // the keyring's answers.
    void loadProfiles(const QString& chooseId);
    void filterProfiles();
    std::optional<profiles::Profile> currentProfile() const;
    void profileChosen();
    void logOnFromList();
    void saveProfile();
    void editProfile();
    void deleteProfile();
    // Keeps profile with the password remembered or forgotten as it says, then lists it: the
    // password first, and the profile only once the keyring took it.
    void storeProfile(profiles::Profile profile, bool wasRemembered);
    void setKeyringBusy(bool busy);
    void showNote(const QString& text);
    // The profile the logon uses: the chosen one while the fields still say what it filled.
    std::optional<profiles::Profile> logonProfile() const;

    QList<profiles::Profile> m_profiles;
    QString m_filledPassword;
    bool m_passwordPending = false;
    bool m_okWhenRead = false;
    bool m_keyringBusy = false;
    std::optional<profiles::Profile> m_logonProfile;

    QStringList m_attemptErrors;
    QString m_firstReason;  // the database's own words on the first attempt, for the box itself
    std::shared_ptr<rt::BusyPointer> m_busy;
    bool m_connecting = false;
};
