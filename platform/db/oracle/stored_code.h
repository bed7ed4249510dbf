#pragma once
// Which statements SQL*Plus reads as PL/SQL: their own ';' end no statement, a '/' line ends them.
#include <QString>
#include <QStringView>
#include <optional>

namespace db::oracle {

// Whether the statement that head begins is an anonymous block (DECLARE, BEGIN) or the creation of
// stored code: CREATE [OR REPLACE] [EDITIONABLE|NONEDITIONABLE] [AND RESOLVE|COMPILE] [NOFORCE]
// PROCEDURE, FUNCTION, PACKAGE [BODY], TRIGGER, TYPE [BODY], LIBRARY or JAVA.
bool isPlsqlBlock(QStringView head);

// The stored code a CREATE statement makes, as USER_ERRORS and ALL_ERRORS name it.
struct StoredObject {
    QString owner;  // empty for the session's own schema
    QString name;  // an unquoted name upper case, a quoted one as written
    QString type;  // PROCEDURE, FUNCTION, PACKAGE, PACKAGE BODY, TRIGGER, TYPE or TYPE BODY
    // Where the source Oracle keeps (and numbers its errors' lines and positions in) begins in the
    // statement: the kind's first word, since CREATE [OR REPLACE] is not kept.
    qsizetype sourceBegin = 0;
};
std::optional<StoredObject> storedObjectOf(QStringView statement);

}  // namespace db::oracle
