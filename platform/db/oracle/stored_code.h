#pragma once
// Which statements SQL*Plus reads as PL/SQL: their own ';' end no statement, a '/' line ends them.
#include <QStringView>

namespace db::oracle {

// Whether the statement that head begins is an anonymous block (DECLARE, BEGIN) or the creation of
// stored code: CREATE [OR REPLACE] [EDITIONABLE|NONEDITIONABLE] [AND RESOLVE|COMPILE] [NOFORCE]
// PROCEDURE, FUNCTION, PACKAGE [BODY], TRIGGER, TYPE [BODY], LIBRARY or JAVA.
bool isPlsqlBlock(QStringView head);

}  // namespace db::oracle
