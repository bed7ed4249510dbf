#pragma once
// "Connections Open": with all four slots in use, the user picks the connection to close. The
// dialog disconnects it and returns its slot name (the empty string when the user gives up).
#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace db {
class Connection;
struct ConnectionState;
}  // namespace db
namespace grid {
class DataWindow;
}

class w_sqlca : public QDialog {
    Q_OBJECT
public:
    explicit w_sqlca(QWidget* parent = nullptr);

    QLabel* st_1 = nullptr;
    grid::DataWindow* dw_1 = nullptr;
    QPushButton* cb_ok = nullptr;

    Q_INVOKABLE void ue_ok();

    // The parts of a parameter string "DSN=..;UID=..;PWD=..'" as the list shows them.
    static QString dataSourcePart(const QString& upperParm);
    static QString userPart(const QString& upperParm);
    static QString maskedParm(const QString& upperParm);
    static QString interfaceOf(const db::Connection* slot);
    static QString dataSourceOf(const db::Connection* slot, const QString& upperParm);
    // What the State column says of a connection ("idle", "working", "transaction of ..., changes
    // pending").
    static QString stateText(const db::ConnectionState& state);

private:
    void fillList();
    // Whether the slot may close now; false while the window owning its open transaction decides,
    // or once it kept it.
    bool ownerLetsGo(const QString& slotName);
    void closeSlot(const QString& slotName);
    void showState(long row, const db::ConnectionState& state);
    long rowOf(const QString& slotName) const;
    void rowClicked(long row);
    void finish(const QString& slotName);

    QMetaObject::Connection m_ownerEnding;
};
