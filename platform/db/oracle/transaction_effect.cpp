/*
 * Sorts a statement by what it does to Oracle's open transaction, from the type OCI reports and
 * the statement's first three words. CREATE, DROP and COMMIT are settled by their type; ALTER and
 * ROLLBACK also need the words that follow, and with another type the words alone decide.
 * commitsUnasked() takes that last path, since it has only the text to go by.
 */
#include "platform/db/oracle/transaction_effect.h"

#include "platform/db/oracle/oracle_sql_text.h"

#include <vector>

namespace db::oracle {

using namespace oci;

namespace {
// The statement's first words, upper case; quoted names and literals count as empty words.
std::vector<QString> leadingWords(const QString& statement, size_t count)
{
    std::vector<sqltext::Token> tokens;
    QString ignored;
    std::vector<QString> words;
    // Text that cannot be tokenized gives no words: it then counts as Writes, or as Ends where the
    // type says ALTER or ROLLBACK.
    if (!sqltext::tokenize(statement, tokens, ignored))
        return words;
    // An empty word still holds its place, so index 1 is the second token whatever its kind.
    for (size_t i = 0; i < tokens.size() && words.size() < count; ++i)
        words.push_back(tokens[i].kind == sqltext::Token::Kind::Word ? tokens[i].text : QString());
    return words;
}

QString wordAt(const std::vector<QString>& words, size_t i) { return i < words.size() ? words[i] : QString(); }

// DDL that OCI reports with no statement type of its own.
bool isOtherDdl(const QString& first)
{
    static const QStringList kDdl { QStringLiteral("TRUNCATE"), QStringLiteral("GRANT"), QStringLiteral("REVOKE"),
        QStringLiteral("COMMENT"), QStringLiteral("RENAME"), QStringLiteral("ANALYZE"), QStringLiteral("AUDIT"),
        QStringLiteral("NOAUDIT"), QStringLiteral("FLASHBACK"), QStringLiteral("PURGE"), QStringLiteral("ASSOCIATE"),
        QStringLiteral("DISASSOCIATE") };
    return kDdl.contains(first);
}

TransactionEffect ofAlter(const std::vector<QString>& words)
{
    const QString object = wordAt(words, 1);
    return object == QLatin1String("SESSION") || object == QLatin1String("SYSTEM") ? TransactionEffect::Keeps
                                                                                   : TransactionEffect::Ends;
}

// ROLLBACK [WORK] TO [SAVEPOINT] name undoes part of the transaction and keeps it open.
TransactionEffect ofRollback(const std::vector<QString>& words)
{
    // ROLLBACK WORK TO s has its TO at index 2, ROLLBACK TO s at index 1; a bare ROLLBACK finds an
    // empty word there and ends the transaction.
    const size_t to = wordAt(words, 1) == QLatin1String("WORK") ? 2 : 1;
    return wordAt(words, to) == QLatin1String("TO") ? TransactionEffect::Keeps : TransactionEffect::Ends;
}
}  // namespace

TransactionEffect transactionEffect(ub2 statementType, const QString& statement)
{
    const std::vector<QString> words = leadingWords(statement, 3);
    switch (statementType) {
    case kStmtCreate:
    case kStmtDrop:
    case kStmtCommit:
        return TransactionEffect::Ends;
    case kStmtAlter:
        return ofAlter(words);
    case kStmtRollback:
        return ofRollback(words);
    default:
        break;
    }
    // A client that reports no type for these still follows the server's rule.
    const QString first = wordAt(words, 0);
    if (first == QLatin1String("CREATE") || first == QLatin1String("DROP") || first == QLatin1String("COMMIT")
        || isOtherDdl(first))
        return TransactionEffect::Ends;
    if (first == QLatin1String("ALTER"))
        return ofAlter(words);
    if (first == QLatin1String("ROLLBACK"))
        return ofRollback(words);
    return TransactionEffect::Writes;
}

bool commitsUnasked(const QString& statement)
{
    // 0 is none of OCI's statement types, so the words decide. ROLLBACK TO s is Keeps and leaves
    // here.
    if (transactionEffect(0, statement) != TransactionEffect::Ends)
        return false;
    // Ends also covers the two commands that end a transaction openly; what remains is DDL.
    const QString first = wordAt(leadingWords(statement, 1), 0);
    return first != QLatin1String("COMMIT") && first != QLatin1String("ROLLBACK");
}

}  // namespace db::oracle
