/*
 * Lets the user fill in a profile and hands back the result without storing it. The constructor
 * copies the given profile into m_profile, builds the fields from that copy and only then connects
 * the signals. Name, server, user, environment and the tick live in the widgets until profile()
 * collects them, while the colour and the id stay in m_profile. Two flags record whether the
 * colour and the tick are the user's own choice; as long as they are not, a change of environment
 * sets both anew.
 */
#include "connect/w_profile.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
QLineEdit* makeField(QWidget* parent, const char* name, const QString& text)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setMinimumWidth(240);
    return field;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setBuddy(buddy);
    // "Co&lour:" gives the accessible name "Colour".
    buddy->setAccessibleName(QString(text).remove(QLatin1Char(':')).remove(QLatin1Char('&')));
    return label;
}
}  // namespace

w_profile::w_profile(const profiles::Profile& profile, QWidget* parent)
    : QDialog(parent)
    , m_profile(profile)
{
    setObjectName(QStringLiteral("w_profile"));
    setWindowTitle(profile.id.isEmpty() ? tr("Save Profile") : tr("Edit Profile"));
    // An existing profile's colour and choice are the user's; a new one's follow its environment.
    m_colourChosen = !profile.id.isEmpty();
    m_rememberChosen = !profile.id.isEmpty();
    // Has to come before buildLayout(), which ticks the box from m_profile.
    if (profile.id.isEmpty())
        m_profile.rememberPassword = !profile.isProduction();
    buildLayout();
    // Connected only after the combo box is filled, because filling it changes the current index
    // and would run environmentChosen() on a profile nobody has touched.
    connect(ddlb_environment, &QComboBox::currentIndexChanged, this, &w_profile::environmentChosen);
    connect(cb_colour, &QPushButton::clicked, this, &w_profile::pickColour);
    // clicked comes only from the user's action, unlike toggled: the setChecked() in
    // environmentChosen() must not count as the user's choice.
    connect(cbx_remember, &QCheckBox::clicked, this, [this] { m_rememberChosen = true; });
    connect(sle_name, &QLineEdit::textChanged, this, &w_profile::checkEntries);
    connect(cb_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cb_cancel, &QPushButton::clicked, this, &QDialog::reject);
    checkEntries();
}

void w_profile::buildLayout()
{
    sle_name = makeField(this, "sle_name", m_profile.name);
    sle_server = makeField(this, "sle_server", m_profile.server);
    sle_user = makeField(this, "sle_user", m_profile.user);
    ddlb_environment = new QComboBox(this);
    ddlb_environment->setObjectName(QStringLiteral("ddlb_environment"));
    for (profiles::Environment environment : profiles::environments()) {
        const QString name = profiles::environmentName(environment);
        ddlb_environment->addItem(name.isEmpty() ? tr("(none)") : name, int(environment));
    }
    // The rows were added in the order of environments(), so the position there is the row. The
    // enum value itself travels as item data and need not equal the row.
    ddlb_environment->setCurrentIndex(int(profiles::environments().indexOf(m_profile.environment)));
    cb_colour = new QPushButton(this);
    cb_colour->setObjectName(QStringLiteral("cb_colour"));
    st_name = makeLabel(this, "st_name", tr("Profile &Name:"), sle_name);
    st_server = makeLabel(this, "st_server", tr("&Server Name:"), sle_server);
    st_user = makeLabel(this, "st_user", tr("&User ID:"), sle_user);
    st_environment = makeLabel(this, "st_environment", tr("&Environment:"), ddlb_environment);
    st_colour = makeLabel(this, "st_colour", tr("Co&lour:"), cb_colour);
    cbx_remember = new QCheckBox(tr("&Remember password (in the system keyring)"), this);
    cbx_remember->setObjectName(QStringLiteral("cbx_remember"));
    cbx_remember->setChecked(m_profile.rememberPassword);
    cb_ok = new QPushButton(tr("&OK"), this);
    cb_ok->setObjectName(QStringLiteral("cb_ok"));
    cb_ok->setDefault(true);
    cb_cancel = new QPushButton(tr("&Cancel"), this);
    cb_cancel->setObjectName(QStringLiteral("cb_cancel"));
    showColour();

    auto* fields = new QGridLayout;
    const QList<std::pair<QLabel*, QWidget*>> rows { { st_name, sle_name }, { st_server, sle_server },
        { st_user, sle_user }, { st_environment, ddlb_environment }, { st_colour, cb_colour } };
    for (int row = 0; row < rows.size(); ++row) {
        fields->addWidget(rows[row].first, row, 0);
        fields->addWidget(rows[row].second, row, 1);
    }
    // The pairs above fill rows 0 to 4, so the box lands in row 5, under the fields.
    fields->addWidget(cbx_remember, int(rows.size()), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cb_ok);
    buttons->addWidget(cb_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    sle_name->setFocus();
    // Typing at once replaces the suggested name.
    sle_name->selectAll();
}

// Starts from m_profile, so that the id and the colour, which have no entry field, come along.
// Only the name is trimmed; server and user are returned exactly as typed.
profiles::Profile w_profile::profile() const
{
    profiles::Profile answer = m_profile;
    answer.name = sle_name->text().trimmed();
    answer.server = sle_server->text();
    answer.user = sle_user->text();
    answer.environment = profiles::Environment(ddlb_environment->currentData().toInt());
    answer.rememberPassword = cbx_remember->isChecked();
    return answer;
}

void w_profile::setColour(const QColor& colour)
{
    // From here on a change of environment keeps this colour, provided it is valid.
    m_colourChosen = true;
    m_profile.colour = colour;
    showColour();
}

void w_profile::environmentChosen()
{
    const auto environment = profiles::Environment(ddlb_environment->currentData().toInt());
    // A profile opened without a valid colour gets the default too. The flag is not set here, so a
    // new profile's colour goes on following each change of environment until the user picks one.
    if (!m_colourChosen || !m_profile.colour.isValid()) {
        m_profile.colour = profiles::defaultColour(environment);
        showColour();
    }
    // Production's password is typed at each logon unless the user chose otherwise.
    if (!m_rememberChosen)
        cbx_remember->setChecked(environment != profiles::Environment::Production);
}

void w_profile::pickColour()
{
    const QColor chosen = QColorDialog::getColor(m_profile.colour, this, tr("Environment Colour"));
    // Cancelling the colour dialog returns an invalid colour; the old one then stays and does not
    // become the user's choice.
    if (chosen.isValid())
        setColour(chosen);
}

void w_profile::showColour()
{
    QPixmap square(16, 16);
    square.fill(m_profile.colour.isValid() ? m_profile.colour : QColor(Qt::transparent));
    cb_colour->setIcon(QIcon(square));
    // A valid colour is named in the form "#rrggbb", so pure red reads "#ff0000..." on the button.
    const QString words = m_profile.colour.isValid() ? m_profile.colour.name() : tr("none");
    cb_colour->setText(tr("%1...").arg(words));
    cb_colour->setAccessibleDescription(words);
}

// A name of spaces alone counts as empty, in line with the trimming in profile(). Server and user
// may be left empty.
void w_profile::checkEntries() { cb_ok->setEnabled(!sle_name->text().trimmed().isEmpty()); }
