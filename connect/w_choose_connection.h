#pragma once
// Which open connection a window opened from File > Open works on, asked only when there is a
// choice: a list of the open connections, the one the caller prefers (the active window's) first.
#include "connect/str_sqlca.h"

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <optional>

class w_choose_connection : public QDialog {
    Q_OBJECT
public:
    // first: the slot listed first and chosen at the start; any other order is slot order.
    explicit w_choose_connection(const QString& first, QWidget* parent = nullptr);

    QListWidget* lb_connections = nullptr;
    QPushButton* cb_ok = nullptr;
    QPushButton* cb_cancel = nullptr;

    // The slot chosen, once accepted.
    QString chosenSlot() const;

    // The record a window opens with for the connection in slotName, as the logon returned it.
    static str_sqlca recordOf(const QString& slotName);
    // The slots whose connections are open, in slot order.
    static QStringList openSlots();
    // With no connection open an empty record (the window takes the default slot); with one open,
    // that one's record without asking; with more, the user's choice. nullopt when the user gave up.
    static std::optional<str_sqlca> choose(QWidget* parent, const QString& first);
};
