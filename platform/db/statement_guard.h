#pragma once
// Statements of a script that ask before they run, read one statement at a time after splitting, so
// that a selection of several cannot slip one past: UPDATE or DELETE without a WHERE of their own,
// DROP and TRUNCATE. The reading is conservative: a WHERE counts only at the statement's top level,
// outside quotes, comments and parentheses, so a WHERE inside a subquery still asks.
#include <QString>
#include <QStringView>

namespace db {

enum class StatementRisk {
    None,
    EveryRow,  // UPDATE or DELETE without WHERE
    Drop,
    Truncate,
};

StatementRisk riskOf(QStringView statement);
// A few words for the question ("changes every row of the table"); empty for None.
QString riskWords(StatementRisk risk);

// True for an INSERT, UPDATE or DELETE with no RETURNING at its top level: by the grammar of every
// dialect it returns no rows, so a script runs it without first asking the database whether it does.
// False says nothing (the database is asked).
bool returnsNoRows(QStringView statement);

}  // namespace db
