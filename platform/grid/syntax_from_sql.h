#pragma once
// Generating a grid description from a SELECT statement.
#include "platform/runtime/result.h"

#include <QString>
#include <functional>
#include <memory>

class QObject;
namespace db {
class Connection;
}  // namespace db
namespace jobs {
class Ticket;
}  // namespace jobs

namespace grid {

// Describes sql on conn without running it and gives the description text for a grid of the given
// style text (such as "style(type=grid)"). A failure carries the database's own message, or a short
// text when conn is null or not connected. The description names the update table and its key only
// when every key column of that one table is in the result. done runs later with the result (at
// once when conn cannot describe), unless context is gone by then. The ticket cancels the describe
// (as a Stop does).
std::shared_ptr<jobs::Ticket> syntaxFromSqlThen(QObject* context, db::Connection* conn, const QString& sql,
    const QString& style, std::function<void(const rt::ResultOf<QString>&)> done);

}  // namespace grid
