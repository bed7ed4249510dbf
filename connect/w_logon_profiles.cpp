// The Logon dialog's profiles: the list, its filter, and saving, editing and deleting them with
// their remembered passwords.
#include "connect/password_keyring.h"
#include "connect/profile_store.h"
#include "connect/w_logon.h"
#include "connect/w_profile.h"
#include "platform/runtime/runtime.h"

#include <QKeyEvent>
#include <QUuid>
#include <QVBoxLayout>

namespace {
// Each list row carries its profile's id under this role. Rows are matched to m_profiles by that
// id, never by row number or by the text shown.
constexpr int kIdRole = Qt::UserRole + 1;

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // A push button inside a dialog is auto-default unless told otherwise, so without this Enter
    // could press a profile button instead of the dialog's default one.
    button->setAutoDefault(false);
    return button;
}

QIcon swatchOf(const profiles::Profile& profile)
{
    QPixmap square(12, 12);
    // A profile without an environment or a valid colour still gets a square, a transparent one,
    // so that the names in the list stay aligned.
    square.fill(profile.environment == profiles::Environment::None || !profile.colour.isValid()
            ? QColor(Qt::transparent)
            : profile.colour);
    return QIcon(square);
}
}  // namespace

// The widgets belong to the dialog from the start, but the returned layout has no parent yet: the
// caller has to place it in the dialog's own layout.
QLayout* w_logon::buildProfilesLayout()
{
    lb_profiles = new QListWidget(this);
    lb_profiles->setObjectName(QStringLiteral("lb_profiles"));
    lb_profiles->setMinimumWidth(220);
    lb_profiles->setMinimumHeight(140);
    // Keys pressed in the list reach eventFilter() first, which turns typing into filter text
    // before the list's own keyboard search can take it.
    lb_profiles->installEventFilter(this);
    st_profiles = new QLabel(tr("Pro&files:"), this);
    st_profiles->setObjectName(QStringLiteral("st_profiles"));
    st_profiles->setBuddy(lb_profiles);
    lb_profiles->setAccessibleName(tr("Profiles"));
    // What was typed in the list; the list keeps the focus, so the field is for seeing and clicking.
    sle_filter = new QLineEdit(this);
    sle_filter->setObjectName(QStringLiteral("sle_filter"));
    sle_filter->setPlaceholderText(tr("Type to filter"));
    sle_filter->setAccessibleName(tr("Profile filter"));
    sle_filter->setFocusPolicy(Qt::ClickFocus);
    sle_filter->setClearButtonEnabled(true);
    cb_save_profile = makeButton(this, "cb_save_profile", tr("Sa&ve Profile..."));
    cb_edit_profile = makeButton(this, "cb_edit_profile", tr("&Edit Profile..."));
    cb_delete_profile = makeButton(this, "cb_delete_profile", tr("&Delete Profile"));
    connect(sle_filter, &QLineEdit::textChanged, this, &w_logon::filterProfiles);
    connect(lb_profiles, &QListWidget::currentItemChanged, this, &w_logon::profileChosen);
    connect(lb_profiles, &QListWidget::itemDoubleClicked, this, &w_logon::logOnFromList);
    connect(cb_save_profile, &QPushButton::clicked, this, &w_logon::saveProfile);
    connect(cb_edit_profile, &QPushButton::clicked, this, &w_logon::editProfile);
    connect(cb_delete_profile, &QPushButton::clicked, this, &w_logon::deleteProfile);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cb_save_profile);
    buttons->addWidget(cb_edit_profile);
    buttons->addWidget(cb_delete_profile);
    auto* column = new QVBoxLayout;
    column->addWidget(st_profiles);
    column->addWidget(sle_filter);
    column->addWidget(lb_profiles);
    column->addLayout(buttons);
    return column;
}

// Reads the profiles again and rebuilds the list, selecting the one whose id is chooseId if it is
// there. Called after each save and delete, so m_profiles and the rows keep describing the same
// set.
void w_logon::loadProfiles(const QString& chooseId)
{
    m_profiles = profiles::load();
    // Blocked until the function returns: neither clearing the list, nor selecting a row here or
    // in filterProfiles(), may run profileChosen(), which would overwrite the server, user and
    // password fields.
    const QSignalBlocker quiet(lb_profiles);
    lb_profiles->clear();
    for (const profiles::Profile& profile : std::as_const(m_profiles)) {
        const QString environment = profile.bandText();
        // Giving the list as parent appends the item and hands over its ownership.
        auto* item = new QListWidgetItem(swatchOf(profile),
            environment.isEmpty() ? profile.name : tr("%1 (%2)").arg(profile.name, environment), lb_profiles);
        item->setData(kIdRole, profile.id);
        item->setToolTip(tr("%1 @ %2").arg(profile.user, profile.server));
        if (profile.id == chooseId)
            lb_profiles->setCurrentItem(item);
    }
    filterProfiles();
    setConnecting(false);
}

// Hides rows instead of removing them, so clearing the filter brings them back without another
// load. Runs on each change of the filter text and at the end of loadProfiles().
void w_logon::filterProfiles()
{
    const QString typed = sle_filter->text().trimmed();
    QListWidgetItem* firstShown = nullptr;
    for (int row = 0; row < lb_profiles->count(); ++row) {
        QListWidgetItem* item = lb_profiles->item(row);
        const auto profile = std::find_if(m_profiles.cbegin(), m_profiles.cend(),
            [item](const profiles::Profile& p) { return p.id == item->data(kIdRole).toString(); });
        // The row text holds the name and the environment; the server is only in the tooltip, so
        // it is looked up in the profile. Typing "ora1" therefore keeps a row shown as "Sales"
        // whose server is "ORA1".
        const bool shown = typed.isEmpty() || item->text().contains(typed, Qt::CaseInsensitive)
            || (profile != m_profiles.cend() && profile->server.contains(typed, Qt::CaseInsensitive));
        item->setHidden(!shown);
        if (shown && !firstShown)
            firstShown = item;
    }
    QListWidgetItem* current = lb_profiles->currentItem();
    // The selection moves only when a filter is typed and the current row is missing or hidden. If
    // nothing matches it stays on the hidden row, which currentProfile() treats as no choice.
    // Outside loadProfiles() this move fills the fields through profileChosen().
    if (!typed.isEmpty() && (!current || current->isHidden()) && firstShown)
        lb_profiles->setCurrentItem(firstShown);
}

// Returns a copy, so a caller can go on using it after loadProfiles() has replaced m_profiles. A
// hidden row counts as no choice: what the user cannot see is not edited, deleted or used to log
// on. The list itself may not have been built yet.
std::optional<profiles::Profile> w_logon::currentProfile() const
{
    const QListWidgetItem* item = lb_profiles ? lb_profiles->currentItem() : nullptr;
    if (!item || item->isHidden())
        return std::nullopt;
    for (const profiles::Profile& profile : m_profiles)
        if (profile.id == item->data(kIdRole).toString())
            return profile;
    return std::nullopt;
}

// The selected profile stands for the logon only while the server and user fields still equal it
// exactly, case included. One changed character in either and there is no profile; the password
// plays no part.
std::optional<profiles::Profile> w_logon::logonProfile() const
{
    const auto profile = currentProfile();
    if (!profile || profile->server != sle_server->text() || profile->user != sle_id->text())
        return std::nullopt;
    return profile;
}

void w_logon::profileChosen()
{
    setConnecting(m_connecting);
    const auto profile = currentProfile();
    if (!profile)
        return;
    showNote({});
    sle_server->setText(profile->server);
    sle_id->setText(profile->user);
    // The old password goes before the new one is asked for, so it never stands beside another
    // profile's server and user while the keyring works.
    sle_pwd->clear();
    m_filledPassword.clear();
    // Stays true until the read below has answered; logOnFromList() looks at it to know whether to
    // wait.
    m_passwordPending = profile->rememberPassword;
    if (!profile->rememberPassword)
        return;
    const QString id = profile->id;
    const QString name = profile->name;
    keyring::read(this, id, [this, id, name](keyring::Outcome outcome, const QString& password) {
        // The selection may have changed since the read began. An answer for a profile no longer
        // chosen is dropped before it touches the fields or the flags, or one profile's password
        // would land beside another's server.
        const auto now = currentProfile();
        if (!now || now->id != id)
            return;
        m_passwordPending = false;
        if (outcome == keyring::Outcome::Done) {
            sle_pwd->setText(password);
            m_filledPassword = password;
        } else if (outcome == keyring::Outcome::NotFound) {
            showNote(tr("The keyring no longer holds the password of \u201c%1\u201d: type it to log on.").arg(name));
        } else {
            showNote(tr("No keyring running: type the password of \u201c%1\u201d to log on.").arg(name));
        }
        // The flag is reset as it is read, so one request to log on raises the event once. It is
        // raised whatever the keyring answered, also when no password was filled in.
        if (std::exchange(m_okWhenRead, false))
            rt::raise(this, "ue_ok");
    });
}

// Reached by a double click and by Enter in the list. Does nothing while a logon is running or
// without a visible choice.
void w_logon::logOnFromList()
{
    if (m_connecting || !currentProfile())
        return;
    // The keyring answers soon; the logon goes on once it has.
    if (m_passwordPending) {
        // The callback in profileChosen() sees this flag and raises ue_ok in place of this call.
        m_okWhenRead = true;
        return;
    }
    rt::raise(this, "ue_ok");
}

bool w_logon::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != lb_profiles || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The key is consumed even when logOnFromList() does nothing, so that it does not also go on
    // to the dialog's default button.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        logOnFromList();
        return true;
    }
    if (key->key() == Qt::Key_Backspace && !sle_filter->text().isEmpty()) {
        sle_filter->setText(sle_filter->text().chopped(1));
        return true;
    }
    // Escape first empties the filter; only with an empty filter does it go its usual way, which
    // in a dialog means reject.
    if (key->key() == Qt::Key_Escape && !sle_filter->text().isEmpty()) {
        sle_filter->clear();
        return true;
    }
    const QString text = key->text();
    // Shift is not excluded, as capitals need it. Ctrl, Alt and Meta combinations pass through, so
    // shortcuts and the labels' mnemonics keep working while the list has the focus.
    const bool typing = !text.isEmpty() && text.at(0).isPrint()
        && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typing) {
        sle_filter->setText(sle_filter->text() + text);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// An empty text hides the note.
void w_logon::showNote(const QString& text)
{
    st_note->setText(text);
    st_note->setAccessibleName(text);
    st_note->setVisible(!text.isEmpty());
}

void w_logon::setKeyringBusy(bool busy)
{
    // While the keyring works on a profile, no other change to the profiles starts.
    m_keyringBusy = busy;
    setConnecting(m_connecting);
    // Set after setConnecting(), so that the button's final state takes in both flags: it is
    // enabled only while neither the keyring nor a logon is at work.
    cb_save_profile->setEnabled(!busy && !m_connecting);
}

void w_logon::saveProfile()
{
    // The id stays empty, which makes w_profile treat it as a new profile and storeProfile()
    // create an id for it.
    profiles::Profile fresh;
    fresh.server = sle_server->text();
    fresh.user = sle_id->text();
    // User "anna" on server "ORA1" suggests "anna @ ORA1"; without a user the suggestion is just
    // "ORA1".
    fresh.name = fresh.user.isEmpty() ? fresh.server : tr("%1 @ %2").arg(fresh.user, fresh.server);
    w_profile ask(fresh, this);
    if (ask.exec() != QDialog::Accepted)
        return;
    storeProfile(ask.profile(), false);
}

void w_logon::editProfile()
{
    const auto profile = currentProfile();
    if (!profile)
        return;
    w_profile ask(*profile, this);
    if (ask.exec() != QDialog::Accepted)
        return;
    // The setting from before the edit goes along, so that storeProfile() can tell when
    // remembering was switched off and the keyring entry has to go.
    storeProfile(ask.profile(), profile->rememberPassword);
}

// A password to remember goes to the keyring first, and the profile is written only once that
// succeeded: a refusal leaves the settings as they were. In the other cases the profile is written
// at once.
void w_logon::storeProfile(profiles::Profile profile, bool wasRemembered)
{
    // Needed before anything else, because the keyring files the password under this id.
    if (profile.id.isEmpty())
        profile.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString password = sle_pwd->text();
    auto keep = [this, password](const profiles::Profile& saved) {
        bool ok = false;
        const profiles::Profile written = profiles::save(saved, &ok);
        if (!ok)
            rt::messageBox(tr("Save Profile"), tr("The profile could not be saved in the settings file."),
                { rt::Buttons::Ok, rt::Icon::StopSign, {} });
        loadProfiles(written.id);
        // The fields say what the profile says, and the logon goes on with the password typed.
        sle_server->setText(written.server);
        sle_id->setText(written.user);
        m_filledPassword = written.rememberPassword ? password : QString();
        m_passwordPending = false;
        showNote({});
    };
    // With an empty password field nothing is sent to the keyring, so editing a profile does not
    // overwrite its remembered password with an empty one.
    if (profile.rememberPassword && !password.isEmpty()) {
        setKeyringBusy(true);
        keyring::store(this, profile.id, password, [this, profile, keep](keyring::Outcome outcome, const QString& why) {
            setKeyringBusy(false);
            if (outcome != keyring::Outcome::Done) {
                rt::MessageBoxOptions options;
                options.icon = rt::Icon::Exclamation;
                options.details = why;
                rt::messageBox(tr("Save Profile"), keyring::noKeyringText(), options);
                return;
            }
            keep(profile);
        });
        return;
    }
    // Not waited for: the profile is saved below whatever the keyring answers, and a failure only
    // shows a note.
    if (!profile.rememberPassword && wasRemembered) {
        const QString name = profile.name;
        keyring::remove(this, profile.id, [this, name](keyring::Outcome outcome) {
            if (outcome != keyring::Outcome::Done)
                showNote(tr("No keyring running: the password remembered for \u201c%1\u201d could not be "
                            "deleted from it.")
                             .arg(name));
        });
    }
    keep(profile);
}

void w_logon::deleteProfile()
{
    const auto profile = currentProfile();
    if (!profile)
        return;
    QString question = tr("Delete the profile \u201c%1\u201d?").arg(profile->name);
    if (profile->rememberPassword)
        question += QLatin1Char('\n') + tr("Its password is deleted from the keyring too.");
    if (rt::messageBox(tr("Delete Profile"), question, { rt::Buttons::YesNo, rt::Icon::Question, {} })
        != rt::Answer::Yes)
        return;
    const profiles::Profile gone = *profile;
    // Captures a copy of the profile, since the keyring's answer may come after deleteProfile()
    // has returned. The server and user fields keep their text; only the password is cleared.
    auto forget = [this, gone] {
        profiles::remove(gone.id);
        loadProfiles({});
        sle_pwd->clear();
        m_filledPassword.clear();
    };
    if (!gone.rememberPassword) {
        forget();
        return;
    }
    setKeyringBusy(true);
    // The profile is removed whatever the outcome, so a keyring that is not running cannot keep it
    // in the list; the note then says that the password stayed behind.
    keyring::remove(this, gone.id, [this, gone, forget](keyring::Outcome outcome) {
        setKeyringBusy(false);
        forget();
        if (outcome != keyring::Outcome::Done)
            showNote(tr("No keyring running: the password remembered for \u201c%1\u201d could not be deleted from "
                        "it.")
                         .arg(gone.name));
    });
}
