/*
 * Turns a SELECT statement into the text of a grid description by having the database describe it.
 * A request is first checked for a live connection and a supported style, and a refusal goes
 * through the same callback as a result. Otherwise the answer comes back later: gridFor makes one
 * column definition per result column, then settles for the grid as a whole whether it can be
 * updated.
 */
#include "platform/grid/syntax_from_sql.h"

#include "platform/db/connection.h"
#include "platform/grid/description.h"

#include <QRegularExpression>
#include <QSet>

namespace grid {
namespace {

// The type of a style text such as "style(type=grid)"; empty when the text names none.
QString styleType(const QString& style)
{
    // The first match anywhere in the text counts, blanks around the equals sign included: "style(
    // type = grid )" gives "grid". Case is kept, so refusal compares it exactly.
    static const QRegularExpression type(QStringLiteral("type\\s*=\\s*([A-Za-z_]+)"));
    const auto match = type.match(style);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString uniqueName(const QString& wanted, QSet<QString>& taken)
{
    QString name = wanted;
    // Each try starts from wanted again: with "id" and "id_2" taken, another "id" becomes "id_3".
    for (int n = 2; taken.contains(name); ++n)
        name = wanted + QStringLiteral("_%1").arg(n);
    taken.insert(name);
    return name;
}

// The database's own message, and where it places the error as the user counts in the editor.
QString describeFailure(const db::Error& e, const QString& sql)
{
    QString text = e.message.isEmpty() ? QStringLiteral("The statement could not be described.") : e.message;
    // Positions count from 0, and one equal to the size points just past the end. Any other
    // position adds no place to the message.
    if (e.position >= 0 && e.position <= sql.size()) {
        const QStringView before = QStringView(sql).left(e.position);
        const qsizetype lineStart = before.lastIndexOf(u'\n') + 1;
        text += QStringLiteral("\r\nAt line %1, column %2.")
                    .arg(before.count(u'\n') + 1)
                    .arg(e.position - lineStart + 1);
    }
    return text;
}

// Why conn cannot describe for a grid of style, if it cannot.
rt::Result refusal(const db::Connection* conn, const QString& style)
{
    if (!conn || !conn->isConnected())
        return rt::Result::failure(QStringLiteral("Not connected to a database."));
    const QString type = styleType(style);
    // A style that names no type is accepted as a grid.
    if (!type.isEmpty() && type != QLatin1String("grid"))
        return rt::Result::failure(QStringLiteral("Unsupported grid style \"%1\".").arg(type));
    return {};
}

// The description text of a grid showing what sql returns, as the database described it.
rt::ResultOf<QString> gridFor(const QString& sql, const db::Error& e, const db::ResultDescription& described)
{
    if (!e.ok())
        return rt::Result::failure(describeFailure(e, sql));
    if (described.columns.empty())
        return rt::Result::failure(QStringLiteral("The statement returns no columns."));

    Description out;
    out.query = sql;
    QSet<QString> taken;
    const QString table = described.updateTable;
    for (size_t i = 0; i < described.columns.size(); ++i) {
        const db::ColumnInfo& info = described.columns[i];
        ColumnDef c;
        // Uniqueness is settled after validName, on the names that really go into the description.
        // The heading is made from the final name, suffix included.
        c.name = uniqueName(Description::validName(info.name, int(i) + 1), taken);
        c.type = info.type;
        c.heading = Description::headingFor(c.name);
        c.dbType = info.declaredType;
        c.choices = info.choices;
        c.nullable = info.nullable;
        if (!info.baseTable.isEmpty() && !info.baseColumn.isEmpty()) {
            c.dbTable = info.baseTable;
            c.dbColumn = info.baseColumn;
        }
        // The schema is compared too, so a table of the same name in another schema is not marked
        // for update.
        const bool fromTable = !table.isEmpty() && info.baseTable == table && info.baseSchema == described.updateSchema;
        c.update = fromTable;
        c.key = fromTable && described.keyColumns.contains(info.baseColumn);
        out.columns.push_back(std::move(c));
    }
    out.updateSchema = described.updateSchema;
    out.updateTable = table;
    out.keyColumns = described.keyColumns;
    // Asked only once columns, table and key are all in place. A grid that is not updatable loses
    // every update mark, so its text names no update table or key.
    if (!out.isUpdatable()) {
        out.updateSchema.clear();
        out.updateTable.clear();
        out.keyColumns.clear();
        for (ColumnDef& c : out.columns)
            c.update = c.key = false;
    }
    return out.toText();
}

}  // namespace

std::shared_ptr<jobs::Ticket> syntaxFromSqlThen(QObject* context, db::Connection* conn, const QString& sql,
    const QString& style, std::function<void(const rt::ResultOf<QString>&)> done)
{
    if (rt::Result refused = refusal(conn, style); !refused.ok()) {
        // Here done runs before this function returns, so the caller must be ready for it before
        // calling. The new ticket belongs to no work; cancelling it only sets its flag.
        done(refused);
        return std::make_shared<jobs::Ticket>();
    }
    // The lambda keeps its own copy of sql, because the caller's string may be gone when the
    // answer comes.
    return conn->describeAsync(
        context, sql, [sql, done = std::move(done)](const db::Error& e, const db::ResultDescription& described) {
            done(gridFor(sql, e, described));
        });
}

}  // namespace grid
