#include "connect/w_logon.h"

#include "connect/connection_profile.h"
#include "connect/connection_slots.h"
#include "connect/password_keyring.h"
#include "connect/w_password.h"
#include "platform/db/connection.h"
#include "platform/db/program_settings.h"
#include "platform/runtime/runtime.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

VT_REGISTER_WINDOW(w_logon);

namespace {
const QString kInterfaceName = QStringLiteral("O72 Oracle v7.2");
const QString kDataSource = QStringLiteral("Oracle72");
const QString kFamily = QStringLiteral("Oracle");

QLineEdit* makeField(QWidget* parent, const char* name, const QFont& font)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setFont(font);
    field->setMinimumWidth(200);
    return field;
}

QString parameterString(const QString& user, const QString& password)
{
    return QStringLiteral("DSN=") + kDataSource + QStringLiteral(";UID=") + user + QStringLiteral(";PWD=") + password
        + QLatin1Char('\'');
}

bool passwordExpired(const db::Connection* slot)
{
    return slot->sqlCode() < 0 && slot->lastError().sqlstate == db::kSqlstatePasswordExpired;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QLineEdit* buddy, const QFont& font)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setBuddy(buddy);
    // The label's words, without its mnemonic's '&' and its colon.
    buddy->setAccessibleName(QString(text).remove(QLatin1Char(':')).remove(QLatin1Char('&')));
    return label;
}
}  // namespace

QString w_logon::fallbackServerName()
{
    return QStringLiteral("@TNS:")
        + db::programSetting(QStringLiteral("logon/tns_alias"), QStringLiteral("ORCL")).toString();
}

w_logon::w_logon(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("w_logon"));
    setWindowTitle(tr("Logon"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
        | Qt::MSWindowsFixedSizeDialogHint);
    buildLayout();
    // The server name an opener offers (a database file from the command line): the user goes on
    // with the user ID, and no profile is chosen over it.
    loadProfiles({});
    if (const QString server = rt::message().takeOrEmpty<QString>(); !server.isEmpty()) {
        sle_server->setText(server);
        sle_id->setFocus();
    } else if (lb_profiles->count() > 0) {
        // Keyboard first: the list has the focus, its first profile chosen, so Enter logs on.
        lb_profiles->setCurrentRow(0);
        lb_profiles->setFocus();
    }
    rt::post(this, "ue_initialize");
}

void w_logon::buildLayout()
{
    QFont bold = font();
    bold.setBold(true);

    p_1 = new QLabel(this);
    p_1->setObjectName(QStringLiteral("p_1"));
    p_1->setFrameShape(QFrame::Box);
    p_1->setPixmap(style()->standardIcon(QStyle::SP_DialogYesButton).pixmap(48, 48));
    p_1->setAccessibleName(tr("Key"));

    sle_server = makeField(this, "sle_server", bold);
    sle_id = makeField(this, "sle_id", bold);
    sle_pwd = makeField(this, "sle_pwd", bold);
    sle_pwd->setEchoMode(QLineEdit::Password);
    st_1 = makeLabel(this, "st_1", tr("&Server Name:"), sle_server, bold);
    st_2 = makeLabel(this, "st_2", tr("&User ID:"), sle_id, bold);
    st_3 = makeLabel(this, "st_3", tr("&Password:"), sle_pwd, bold);

    cb_ok = new QPushButton(tr("&OK"), this);
    cb_ok->setObjectName(QStringLiteral("cb_ok"));
    cb_ok->setDefault(true);
    cb_ok->setAutoDefault(true);
    cb_cancel = new QPushButton(tr("&Cancel"), this);
    cb_cancel->setObjectName(QStringLiteral("cb_cancel"));
    connect(cb_ok, &QPushButton::clicked, this, [this] { rt::raise(this, "ue_ok"); });
    connect(cb_cancel, &QPushButton::clicked, this, &w_logon::cancel);

    auto* fields = new QGridLayout;
    fields->addWidget(st_1, 0, 0);
    fields->addWidget(sle_server, 0, 1);
    fields->addWidget(st_2, 1, 0);
    fields->addWidget(sle_id, 1, 1);
    fields->addWidget(st_3, 2, 0);
    fields->addWidget(sle_pwd, 2, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cb_ok);
    buttons->addWidget(cb_cancel);
    buttons->addStretch();
    st_note = new QLabel(this);
    st_note->setObjectName(QStringLiteral("st_note"));
    st_note->setWordWrap(true);
    st_note->hide();
    fields->addWidget(st_note, 3, 0, 1, 2);
    fields->setRowStretch(4, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(buildProfilesLayout());
    layout->addWidget(p_1, 0, Qt::AlignTop);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(lb_profiles, cb_save_profile);
    setTabOrder(cb_save_profile, cb_edit_profile);
    setTabOrder(cb_edit_profile, cb_delete_profile);
    setTabOrder(cb_delete_profile, sle_server);
    setTabOrder(sle_server, sle_id);
    setTabOrder(sle_id, sle_pwd);
    setTabOrder(sle_pwd, cb_ok);
    setTabOrder(cb_ok, cb_cancel);
    sle_server->setFocus();
}

// Posted by the dialog's opening and deliberately empty: it is the hook where a descendant or a
// later version prepares the dialog after it shows, and openers may raise it without harm.
void w_logon::ue_initialize() { }

void w_logon::returnRecord()
{
    rt::message().powerObjectParm = QVariant::fromValue(istr_rtn);
    accept();
}

void w_logon::cancel()
{
    istr_rtn = str_sqlca {};
    returnRecord();
}

void w_logon::connectWithRetries(db::Connection* slot, std::function<void()> done, bool fallbacks)
{
    m_attemptErrors.clear();
    m_firstReason.clear();
    m_busy = std::make_shared<rt::BusyPointer>();
    setConnecting(true);
    // The attempts follow each other as each answers to the dialog, which drops the answers when
    // it goes; the slot outlives it (it is the program's).
    auto finished = [this, done = std::move(done)] {
        m_busy.reset();
        setConnecting(false);
        done();
    };
    // Only a backend whose client resolves the fallback names tries them: a file or a server
    // address that fails has no other name. A server that answered that the password has expired
    // is the one to change it on.
    const bool triesFallbacks = slot->target().triesFallbacks;
    attempt(slot, [this, slot, finished, triesFallbacks, fallbacks](long code) {
        if (code != -1 || !triesFallbacks || !fallbacks || passwordExpired(slot)) {
            finished();
            return;
        }
        rt::setStatusText(tr("Connection problem, trying different server..."));
        slot->setServerName(QString());
        attempt(slot, [this, slot, finished](long code) {
            if (code != -1) {
                finished();
                return;
            }
            slot->setServerName(fallbackServerName());
            attempt(slot, [finished](long) { finished(); });
        });
    });
}

void w_logon::attempt(db::Connection* slot, std::function<void(long code)> then)
{
    // Each attempt's own message is kept for the failure box, with the server it tried: the first
    // one (a server that refused the password, say) matters more than the fallbacks' answers.
    const QString server = slot->serverName().isEmpty() ? tr("the default database") : slot->serverName();
    (void)slot->connectAsync(this, [this, slot, server, then = std::move(then)](const db::Error& error) {
        if (!error.ok()) {
            m_attemptErrors << tr("%1: %2").arg(server, error.message);
            if (m_firstReason.isEmpty())
                m_firstReason = error.message.section(QLatin1Char('\n'), 0, 0).trimmed();
        }
        then(slot->sqlCode());
    });
}

void w_logon::setConnecting(bool connecting)
{
    m_connecting = connecting;
    for (QWidget* control : std::initializer_list<QWidget*> {
             sle_server, sle_id, sle_pwd, cb_ok, cb_cancel, lb_profiles, sle_filter, cb_save_profile })
        control->setEnabled(!connecting);
    const bool chosen = !connecting && currentProfile().has_value();
    cb_edit_profile->setEnabled(chosen && !m_keyringBusy);
    cb_delete_profile->setEnabled(chosen && !m_keyringBusy);
}

void w_logon::reject()
{
    // Esc while connecting: the slot is being filled, and the answer decides what the logon returns.
    if (!m_connecting)
        QDialog::reject();
}

void w_logon::reportFailure(const db::Connection* slot, const QString& closedSlot)
{
    const bool notFound = slot->sqlCode() == db::kNotFound;
    rt::MessageBoxOptions options;
    options.icon = rt::Icon::StopSign;
    options.details = m_attemptErrors.join(QLatin1Char('\n'));
    QString text = notFound ? tr("Not found") : tr("Connection failed");
    // The reason where the user reads, the server's own words; every attempt's in the details.
    if (!notFound && !m_firstReason.isEmpty())
        text += QStringLiteral(": ") + m_firstReason;
    if (!closedSlot.isEmpty())
        text += QStringLiteral("\r\n") + tr("The connection that was open in %1 was closed.").arg(closedSlot);
    rt::messageBox(tr("Error"), text, options);
}

void w_logon::ue_ok()
{
    if (sle_id->text().isEmpty()) {
        sle_id->setFocus();
        return;
    }
    if (sle_pwd->text().isEmpty()) {
        sle_pwd->setFocus();
        return;
    }
    m_logonProfile = logonProfile();
    istr_rtn.s_misc = kFamily;
    istr_rtn.s_dbms = kInterfaceName;
    istr_rtn.s_dsn = kDataSource;

    const sqlca_slots::Choice choice = sqlca_slots::chooseFree();
    if (!choice.slot) {
        cancel();
        return;
    }
    db::Connection* slot = choice.slot;
    const bool slotWasFree = !sqlca_slots::inUse(slot);
    istr_rtn.s_sqlca = choice.name;
    istr_rtn.s_uid = sle_id->text();
    istr_rtn.s_pwd = sle_pwd->text();

    slot->setDbms(kInterfaceName);
    slot->setDbParm(parameterString(sle_id->text(), sle_pwd->text()));
    slot->setLogId(sle_id->text());
    slot->setLogPass(sle_pwd->text());
    slot->setServerName(sle_server->text());

    connectWithRetries(slot, [this, slot, slotWasFree, choice] { connected(slot, slotWasFree, choice.name); });
}

void w_logon::connected(db::Connection* slot, bool slotWasFree, const QString& slotName)
{
    if (passwordExpired(slot) && changePassword(slot, slotWasFree, slotName))
        return;
    istr_rtn.s_dbparm = slot->dbParm();
    istr_rtn.s_sqlcode = slot->sqlCode();

    if (slot->sqlCode() < 0 || slot->sqlCode() == db::kNotFound) {
        const bool sheetsOpen = rt::anySheetOpen();
        // The connection the slots dialog closed for this logon is gone either way; say so.
        reportFailure(slot, sheetsOpen && !slotWasFree ? slotName : QString());
        if (!sheetsOpen) {
            rt::endProgram();
            return;
        }
        // With sheets open, ending the program would drop their unsaved edits: the logon counts
        // as cancelled instead, and the slot it took is free and clean again, so no window on it
        // ever connects with the failed logon's settings.
        sqlca_slots::release(slot);
        cancel();
        return;
    }
    if (m_logonProfile) {
        connection_profile::set(slot, *m_logonProfile);
        // A remembered password the keyring had lost, or an older one, is remembered as it logged on.
        if (m_logonProfile->rememberPassword && istr_rtn.s_pwd != m_filledPassword)
            keyring::store(QCoreApplication::instance(), m_logonProfile->id, istr_rtn.s_pwd,
                [](keyring::Outcome, const QString&) {});
    }
    sqlca_slots::announceChange();
    if (slot->lastError().sqlstate == db::kSqlstateLogonWarning)
        showWarning(slot->lastError().message);
    returnRecord();
}

bool w_logon::changePassword(db::Connection* slot, bool slotWasFree, const QString& slotName)
{
    w_password ask(slot->logId(), slot->lastError().message, this);
    if (ask.exec() != QDialog::Accepted)
        return false;
    const QString password = ask.newPassword();
    slot->setNewLogPass(password);
    slot->setDbParm(parameterString(slot->logId(), password));
    istr_rtn.s_pwd = password;
    // One attempt, on the server that asked for the change.
    connectWithRetries(
        slot, [this, slot, slotWasFree, slotName] { connected(slot, slotWasFree, slotName); }, false);
    return true;
}

void w_logon::showWarning(const QString& warning)
{
    // Said once, where the user looks: a box before the logon closes, and the status line after.
    rt::setStatusText(warning);
    rt::MessageBoxOptions options;
    options.icon = rt::Icon::Exclamation;
    rt::messageBox(tr("Logon"), tr("Logged on, with a warning from the database:\r\n%1").arg(warning), options);
}
