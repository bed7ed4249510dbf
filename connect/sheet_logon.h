#pragma once
// A window belongs to the logon it was opened on. The window names its slot; the slot's connection
// may be closed later, and the slot taken by another logon to another database. Once the logon the
// window was opened on is gone, the window reaches no database any more: its title says closed and
// its database steps are refused, rather than run on whatever the slot holds now.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace db {
class Connection;
}

class SheetLogon : public QObject {
    Q_OBJECT
public:
    // A child of sheet. slotName gives the slot the sheet works on when asked; the logon is the one
    // that slot holds when the name is first given (right after the sheet opens), and again
    // whenever the window names another slot.
    SheetLogon(QWidget* sheet, std::function<QString()> slotName);

    // The one of sheet (made by sheet_title::followConnection); nullptr for none.
    static SheetLogon* of(const QWidget* sheet);

    QString slotName() const { return m_slotName(); }
    // The slot's connection while it still serves the logon the sheet was opened on; nullptr once
    // that logon is gone, and for a name that selects no slot.
    db::Connection* connection();
    // The sheet names a slot, and the logon it was opened on there was closed, or the slot now
    // serves another logon.
    bool isGone();
    // When gone: a box says so and offers the way to an open connection, and the answer is true:
    // the caller skips its database step. False otherwise, without a box.
    bool refusedWhenGone();

    // What the sheet's title bar adds to its title (sqlca_slots::titleSuffix): closed once gone.
    QString titleSuffix();

    // The sentence of that box for the slot.
    static QString goneText(const QString& slotName);

signals:
    // The sheet named a slot it had not named before (a workspace opened without one takes the
    // default slot at its first retrieval): its title names the connection from now on.
    void slotTaken();

private:
    // Takes the slot's logon when the name is new.
    void remember();

    QPointer<QWidget> m_sheet;
    std::function<QString()> m_slotName;
    QString m_rememberedSlot;
    quint64 m_logon = 0;
};
