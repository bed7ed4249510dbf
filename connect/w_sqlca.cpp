#include "connect/w_sqlca.h"

#include "connect/connection_slots.h"
#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/runtime/runtime.h"

#include <QVBoxLayout>

VT_REGISTER_WINDOW(w_sqlca);

namespace {
// The text between the first marker a and the first marker b after it, or "" when either is missing.
QString between(const QString& text, const QString& a, const QString& b)
{
    const qsizetype start = text.indexOf(a);
    const qsizetype end = text.indexOf(b);
    // Keeps the length passed to mid() from turning negative; markers that touch pass the test and
    // give "".
    if (start < 0 || end < 0 || end < start + a.size())
        return {};
    return text.mid(start + a.size(), end - start - a.size());
}
}  // namespace

QString w_sqlca::dataSourcePart(const QString& p)
{
    // "DSN=ORA;UID=SCOTT;PWD=X'" has ";UID=" at 7, so the 3 characters from 4 on are taken: "ORA".
    return between(p, QStringLiteral("DSN="), QStringLiteral(";UID="));
}

// Connections by the database they are to, or by the interface and data source the logon gave
// them, as the backend serving each says.
QString w_sqlca::interfaceOf(const db::Connection* slot) { return slot->target().interfaceName; }

QString w_sqlca::dataSourceOf(const db::Connection* slot, const QString& parm)
{
    const db::Target target = slot->target();
    return target.listedByLogonDataSource ? dataSourcePart(parm) : target.database;
}

QString w_sqlca::userPart(const QString& p) { return between(p, QStringLiteral("UID="), QStringLiteral(";PWD=")); }

QString w_sqlca::maskedParm(const QString& p)
{
    static const QString kPwd = QStringLiteral(";PWD=");
    const qsizetype start = p.indexOf(kPwd);
    if (start < 0)
        return p;
    // The same mask for every password, so that not even its length shows; the quote that closes
    // the stored parameters is no part of them.
    static const QString kMask(8, QLatin1Char('*'));
    return p.left(start + kPwd.size()) + kMask;
}

w_sqlca::w_sqlca(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("w_sqlca"));
    setWindowTitle(tr("Connections Open"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
        | Qt::MSWindowsFixedSizeDialogHint);

    st_1 = new QLabel(this);
    st_1->setObjectName(QStringLiteral("st_1"));
    QFont bold = st_1->font();
    bold.setBold(true);
    st_1->setFont(bold);
    dw_1 = new grid::DataWindow(this);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    dw_1->setAccessibleName(tr("Open connections"));
    // rowClicked() does the selecting, so the grid must not select by mouse as well.
    dw_1->setMouseSelection(false);
    cb_ok = new QPushButton(tr("&OK"), this);
    cb_ok->setObjectName(QStringLiteral("cb_ok"));
    cb_ok->setFont(bold);
    cb_ok->setDefault(true);
    // The event is raised by name: renaming ue_ok() means changing this text too.
    connect(cb_ok, &QPushButton::clicked, this, [this] { rt::raise(this, "ue_ok"); });
    connect(dw_1, &grid::DataWindow::gridClicked, this, [this](long row, const QString&) { rowClicked(row); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(st_1);
    layout->addWidget(dw_1, 1);
    layout->addWidget(cb_ok, 0, Qt::AlignHCenter);
    setTabOrder(dw_1, cb_ok);
    resize(640, 260);

    st_1->setText(QStringLiteral("You have too many connections opened.\r\nSelect one to close:"));
    fillList();
    dw_1->setFocus();
}

void w_sqlca::fillList()
{
    const rt::Result created = dw_1->createFromStored(QStringLiteral(":/connect/d_dsn_opened.vdw"));
    Q_ASSERT_X(created.ok(), "w_sqlca", qPrintable(created.error()));
    for (const QString& name : sqlca_slots::names()) {
        const db::Connection* slot = sqlca_slots::byName(name);
        if (!sqlca_slots::inUse(slot))
            continue;
        const QString parm = slot->dbParm().toUpper();
        const long row = dw_1->insertRow(0);
        dw_1->setItem(row, QStringLiteral("es_dbms"), interfaceOf(slot));
        dw_1->setItem(row, QStringLiteral("es_dsn"), dataSourceOf(slot, parm));
        dw_1->setItem(row, QStringLiteral("es_uid"), userPart(parm));
        dw_1->setItem(row, QStringLiteral("es_sqlca"), name);
        dw_1->setItem(row, QStringLiteral("es_dbparm"), maskedParm(parm));
        showState(row, slot->state());
        // The list follows what each connection does while the user decides which one to close:
        // one with changes pending is not the one to close unawares.
        connect(slot->notifier(), &db::ConnectionNotifier::stateChanged, this,
            [this, name](const db::ConnectionState& state) {
                if (const long shown = rowOf(name); shown > 0)
                    showState(shown, state);
            });
    }
    dw_1->resetUpdate();
}

QString w_sqlca::stateText(const db::ConnectionState& state)
{
    QString words = state.words();
    if (state.busy)
        words = words.isEmpty() ? tr("working") : tr("working, %1").arg(words);
    return words.isEmpty() ? tr("idle") : words;
}

void w_sqlca::showState(long row, const db::ConnectionState& state)
{
    dw_1->setItem(row, QStringLiteral("es_state"), stateText(state));
    dw_1->resetUpdate();
}

long w_sqlca::rowOf(const QString& slotName) const
{
    for (long row = 1; row <= dw_1->rowCount(); ++row) {
        if (dw_1->getItem(row, QStringLiteral("es_sqlca")).toString() == slotName)
            return row;
    }
    return 0;
}

void w_sqlca::rowClicked(long row)
{
    if (row <= 0)
        return;
    if (!dw_1->isSelected(row)) {
        // Row 0 stands for all rows: clearing them first keeps at most one selected, which ue_ok()
        // relies on.
        dw_1->selectRow(0, false);
        dw_1->selectRow(row, true);
    } else {
        dw_1->selectRow(row, false);
    }
}

void w_sqlca::finish(const QString& slotName)
{
    // Stored before accept(), so the name is in place when the opener goes on.
    rt::message().stringParm = slotName;
    accept();
}

void w_sqlca::ue_ok()
{
    const long row = dw_1->getSelectedRow(0);
    if (row == 0) {
        const rt::Answer answer = rt::messageBox(
            tr("Error"), tr("Select one connection to close?"), { rt::Buttons::YesNo, rt::Icon::Question, {} });
        if (answer == rt::Answer::No)
            finish(QString());
        return;
    }
    const QString name = dw_1->getItem(row, QStringLiteral("es_sqlca")).toString();
    if (ownerLetsGo(name))
        closeSlot(name);
}

bool w_sqlca::ownerLetsGo(const QString& slotName)
{
    db::Connection* slot = sqlca_slots::byName(slotName);
    auto* owner = slot ? qobject_cast<QWidget*>(slot->transactionOwner()) : nullptr;
    if (!owner)
        return true;
    // The window that owns the transaction asks what becomes of its changes, as its own close does:
    // nothing is dropped with the connection unasked.
    QObject::disconnect(m_ownerEnding);
    rt::closeSheet(owner);
    if (!slot->transactionOwner())
        return true;
    if (!slot->isBusy())
        return false;  // kept open (Cancel): the user chooses again
    // Its commit or roll back is under way: the slot closes once the transaction has ended.
    m_ownerEnding = connect(slot->notifier(), &db::ConnectionNotifier::stateChanged, this,
        [this, slotName](const db::ConnectionState& state) {
            if (!state.owner.isEmpty() || state.busy)
                return;
            QObject::disconnect(m_ownerEnding);
            closeSlot(slotName);
        });
    return false;
}

void w_sqlca::closeSlot(const QString& slotName)
{
    if (db::Connection* slot = sqlca_slots::byName(slotName))
        (void)slot->disconnect();
    sqlca_slots::announceChange();
    finish(slotName);
}
