/*
 * Makes column names and headings, tells whether rows can be written back, and writes a
 * description out as text. The name helpers work from their arguments alone, while the other
 * methods read the description's fields and change none. The text form puts column names in
 * without quotes, so it relies on names already having the shape validName gives them. Texts that
 * may hold any character, such as the query and the headings, go through quoted instead.
 */
#include "platform/grid/description.h"

#include "platform/grid/tilde_text.h"

namespace grid {
namespace {

QString quoted(const QString& text) { return u'"' + escapeTilde(text) + u'"'; }

}  // namespace

// Keeps a name on one line and free of the " band=" that follows it in toText. A blank name
// becomes a numbered one: position 3 gives compute_0003. Names are not made unique here.
QString Description::validName(const QString& name, int position)
{
    QString out = name;
    for (QChar& c : out)
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u'_';
    out.replace(QLatin1String(" band="), QLatin1String("_band="));
    if (out.trimmed().isEmpty())
        out = QStringLiteral("compute_%1").arg(position, 4, 10, QLatin1Char('0'));
    return out;
}

QString Description::headingFor(const QString& name)
{
    // A CamelCase name ("ArtistId", "HTMLPage") splits into its words as an underscore splits them.
    QString out;
    out.reserve(name.size() + 4);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (i > 0 && c.isUpper()) {
            const QChar before = name.at(i - 1);
            // A capital after another capital starts a word only when a small letter follows, so
            // "HTMLPage" breaks before the P and "PRICE" stays whole.
            const bool lowerAfter = i + 1 < name.size() && name.at(i + 1).isLower();
            if (before.isLower() || before.isDigit() || (before.isUpper() && lowerAfter))
                out += u' ';
        }
        out += c;
    }
    // Lowering comes after the split, which needs the capitals, and before the first letters are
    // raised: "HTMLPage" ends as "Html Page".
    out = out.toLower();
    out.replace(u'_', u' ');
    bool wordStart = true;
    for (QChar& c : out) {
        if (wordStart && c.isLetter())
            c = c.toUpper();
        // Any character that is not a space ends the word start, so "2nd_name" becomes "2nd Name".
        wordStart = c.isSpace();
    }
    return out;
}

// The match is exact, case included; the first of several equal names wins, and -1 means none.
int Description::columnIndex(const QString& name) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name)
            return int(i);
    return -1;
}

// Every key column must be among the columns, marked as key and matched by its database name
// rather than its shown name. With keys order_id and line_no, a query returning only order_id is
// not updatable, as its rows could not be told apart.
bool Description::isUpdatable() const
{
    if (updateTable.isEmpty() || keyColumns.isEmpty())
        return false;
    for (const QString& key : keyColumns) {
        bool found = false;
        for (const ColumnDef& c : columns)
            found = found || (c.key && c.dbColumn == key);
        if (!found)
            return false;
    }
    return true;
}

QString Description::toText() const
{
    QString out = QStringLiteral("release %1;\n").arg(kRelease);
    out += QStringLiteral("style(type=%1)\n").arg(style);
    if (!updateTable.isEmpty() || !keyColumns.isEmpty()) {
        const QStringList table
            = updateSchema.isEmpty() ? QStringList { updateTable } : QStringList { updateSchema, updateTable };
        // Both values go in through one arg call, so a %1 or %2 inside a table or key name is not
        // taken for a placeholder.
        out += QStringLiteral("table(update=%1 key=%2)\n")
                   .arg(quoted(joinNames(table, u'.')),
                       quoted(keyColumns.isEmpty() ? QString() : joinNames(keyColumns, u',')));
    }
    if (!query.isEmpty())
        out += QStringLiteral("query(sql=%1)\n").arg(quoted(query));
    for (const ColumnDef& c : columns) {
        out += QStringLiteral("column(name=") + c.name + QStringLiteral(" band=detail type=")
            + db::columnTypeName(c.type);
        out += QStringLiteral(" heading=") + quoted(c.heading);
        if (!c.dbColumn.isEmpty()) {
            const QStringList name
                = c.dbTable.isEmpty() ? QStringList { c.dbColumn } : QStringList { c.dbTable, c.dbColumn };
            out += QStringLiteral(" dbname=") + quoted(joinNames(name, u'.'));
        }
        if (!c.dbType.isEmpty())
            out += QStringLiteral(" dbtype=") + quoted(c.dbType);
        if (!c.choices.isEmpty())
            out += QStringLiteral(" values=") + quoted(joinNames(c.choices, u','));
        // From here a property is written only when it departs from the usual: a nullable,
        // editable column with no key, update, bold or width adds nothing.
        if (c.key)
            out += QStringLiteral(" key=yes");
        if (c.update)
            out += QStringLiteral(" update=yes");
        if (!c.nullable)
            out += QStringLiteral(" nullable=no");
        if (c.bold)
            out += QStringLiteral(" bold=yes");
        if (!c.editable)
            out += QStringLiteral(" edit=no");
        if (c.width > 0)
            out += QStringLiteral(" width=%1").arg(c.width);
        out += QStringLiteral(")\n");
    }
    return out;
}

}  // namespace grid
