#pragma once
// Waiting for an asynchronous call, for tests and benchmarks: the call is made as the program makes
// it, and a local event loop runs until its answer has come (as a KJob's exec() wraps a job), so
// that timers meanwhile can press Stop or release another session's lock. The program itself never
// waits so: its windows go on and take the answer when it comes.
#include "platform/db/connection.h"
#include "platform/db/transaction.h"
#include "platform/jobs/application_thread.h"

#include <QEventLoop>
#include <QObject>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace waiting {

// Makes a call through start(context, answer) and returns, once answer has been called, what it was
// called with (Answer as the call's answer declares it, e.g. const db::Error&). context is an
// object that lives for the wait alone, for calls that drop their answer once theirs is gone.
template <typename... Answer, typename Start> std::tuple<std::decay_t<Answer>...> forAnswer(Start&& start)
{
    QObject context;
    QEventLoop loop;
    std::optional<std::tuple<std::decay_t<Answer>...>> answer;
    start(&context, [&answer, &loop](Answer... values) {
        answer.emplace(std::forward<Answer>(values)...);
        loop.quit();
    });
    if (!answer)
        loop.exec();
    return std::move(*answer);
}

// The connection's calls, each as its Async form answers it.
inline db::Error connect(db::Connection& conn)
{
    return std::get<0>(forAnswer<const db::Error&>(
        [&](QObject* context, auto answer) { (void)conn.connectAsync(context, std::move(answer)); }));
}

inline db::Error describe(db::Connection& conn, const QString& sql, db::ResultDescription& out)
{
    auto [error, description] = forAnswer<const db::Error&, const db::ResultDescription&>(
        [&](QObject* context, auto answer) { (void)conn.describeAsync(context, sql, std::move(answer)); });
    out = std::move(description);
    return error;
}

// nullptr when refused or failed; the connection's lastError() then says why.
inline std::unique_ptr<db::Cursor> openCursor(db::Connection& conn, const QString& sql)
{
    auto [cursor, error] = forAnswer<std::unique_ptr<db::Cursor>, const db::Error&>(
        [&](QObject* context, auto answer) { (void)conn.openCursorAsync(context, sql, std::move(answer)); });
    return std::move(cursor);
}

inline db::Error execute(
    db::Connection& conn, const QString& sql, const QVariantList& params = {}, qint64* affected = nullptr)
{
    auto [error, rows] = forAnswer<const db::Error&, qint64>(
        [&](QObject* context, auto answer) { (void)conn.executeAsync(context, sql, params, std::move(answer)); });
    if (affected)
        *affected = rows;
    return error;
}

// execute(), with what the server said meanwhile (its notices, DBMS_OUTPUT) appended to said.
inline db::Error executeHearing(db::Connection& conn, const QString& sql, std::vector<db::ServerMessage>& said)
{
    return std::get<0>(forAnswer<const db::Error&, qint64>([&](QObject* context, auto answer) {
        conn.setMessageReceiver(context, [&said](const db::ServerMessage& m) { said.push_back(m); });
        (void)conn.executeAsync(context, sql, {}, std::move(answer));
    }));
}

inline db::Error setServerOutput(db::Connection& conn, bool on)
{
    return std::get<0>(forAnswer<const db::Error&>(
        [&](QObject* context, auto answer) { (void)conn.setServerOutputAsync(context, on, std::move(answer)); }));
}

inline db::Error commit(db::Connection& conn)
{
    return std::get<0>(forAnswer<const db::Error&>(
        [&](QObject* context, auto answer) { (void)conn.commitAsync(context, std::move(answer)); }));
}

inline db::Error rollback(db::Connection& conn)
{
    return std::get<0>(forAnswer<const db::Error&>(
        [&](QObject* context, auto answer) { (void)conn.rollbackAsync(context, std::move(answer)); }));
}

inline db::Error save(
    db::Connection& conn, std::vector<db::Change> changes, std::vector<db::RowBatch>* returned = nullptr)
{
    auto [error, rows] = forAnswer<const db::Error&, const std::vector<db::RowBatch>&>(
        [&](QObject* context, auto answer) { (void)conn.saveAsync(context, std::move(changes), std::move(answer)); });
    if (returned)
        *returned = std::move(rows);
    return error;
}

inline db::Error readRows(db::Connection& conn, const QString& sql, std::vector<QStringList>* rows = nullptr)
{
    auto [error, read] = forAnswer<const db::Error&, const std::vector<QStringList>&>(
        [&](QObject* context, auto answer) { (void)conn.readRowsAsync(context, sql, std::move(answer)); });
    if (rows)
        *rows = std::move(read);
    return error;
}

// A transaction handle's calls. Its answers go to the window that began it, which must outlive
// the wait.
inline db::Error execute(
    db::Transaction& transaction, const QString& sql, const QVariantList& params = {}, qint64* affected = nullptr)
{
    auto [error, rows] = forAnswer<const db::Error&, qint64>(
        [&](QObject*, auto answer) { (void)transaction.executeAsync(sql, params, std::move(answer)); });
    if (affected)
        *affected = rows;
    return error;
}

inline db::Error executeChanges(
    db::Transaction& transaction, std::vector<db::Change> changes, std::vector<db::RowBatch>* returned = nullptr)
{
    auto [error, rows] = forAnswer<const db::Error&, const std::vector<db::RowBatch>&>(
        [&](QObject*, auto answer) { (void)transaction.executeChangesAsync(std::move(changes), std::move(answer)); });
    if (returned)
        *returned = std::move(rows);
    return error;
}

inline db::Error commit(db::Transaction& transaction)
{
    return std::get<0>(
        forAnswer<const db::Error&>([&](QObject*, auto answer) { (void)transaction.commitAsync(std::move(answer)); }));
}

inline db::Error rollback(db::Transaction& transaction)
{
    return std::get<0>(forAnswer<const db::Error&>(
        [&](QObject*, auto answer) { (void)transaction.rollbackAsync(std::move(answer)); }));
}

// The cursor's next row, once it has arrived from the worker: the cursor answers only what is there.
inline db::Cursor::Step next(db::Cursor& cursor)
{
    if (!cursor.rowReady()) {
        // Shared with the notifier, which the worker may still call once the wait is over.
        const auto loop = std::make_shared<QEventLoop>();
        cursor.notifyWhenReady([loop] { jobs::deliverToApplicationThread([loop] { loop->quit(); }); });
        while (!cursor.rowReady())
            loop->exec();
        cursor.notifyWhenReady({});
    }
    return cursor.next();
}

}  // namespace waiting
