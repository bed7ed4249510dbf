#pragma once
// What a statement the user sends does to the session's transaction, by Oracle's rule (SQL Language
// Reference): Oracle commits before and after every DDL statement, and COMMIT and ROLLBACK end the
// transaction, except ROLLBACK TO SAVEPOINT, which keeps it open. ALTER SESSION and ALTER SYSTEM are
// control statements, not DDL: they commit nothing.
#include "platform/db/oracle/oci_api.h"

#include <QString>

namespace db::oracle {

enum class TransactionEffect {
    Ends,  // committed or rolled back: nothing is open afterwards
    Keeps,  // the transaction stays as it was
    Writes  // part of the transaction, which it begins when none is open
};

// statementType: OCI_ATTR_STMT_TYPE of the prepared statement, which names queries, DML, PL/SQL,
// CREATE, DROP, ALTER, COMMIT and ROLLBACK; the statement's leading words decide the rest.
TransactionEffect transactionEffect(oci::ub2 statementType, const QString& statement);
// Whether the statement commits what is pending without being a COMMIT: DDL.
bool commitsUnasked(const QString& statement);

}  // namespace db::oracle
