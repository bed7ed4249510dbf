#pragma once
// Closing a window that owns an open transaction asks first what becomes of its changes: Commit,
// Roll Back or Cancel. Nothing is committed without that answer; a window that goes without one
// (the program ends, the idle end) drops its handle, which rolls back.
#include <QWidget>
#include <functional>

namespace db {
class Transaction;
}

namespace transaction_close {

// True when the window may close now: no open transaction, or the program is ending. Otherwise
// the box asks; Commit or Roll Back runs without waiting and closeAgain runs once it has ended the
// transaction (a failed commit says why in a box and keeps the window: what it held is rolled back,
// as every failed commit is), and the answer is false; Cancel keeps the window and its transaction.
// pending names the connection and what is pending there ("SCOTT @ shop.db (SQLCA): 4 statements,
// 5 rows changed"), when known.
bool allowClosing(
    QWidget* sheet, db::Transaction& transaction, std::function<void()> closeAgain, const QString& pending = {});

}  // namespace transaction_close
