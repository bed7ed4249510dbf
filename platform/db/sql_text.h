#pragma once
// Small text helpers of the database layer: quoting names, recognising an empty statement tail,
// splitting our own SQL scripts, and the messages every backend gives for the same refusal.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <string_view>

namespace db::sqltext {

// The same refusal reads the same on every backend.
inline const QString kSecondStatement
    = QStringLiteral("only one statement can be run at a time: the text holds a second statement");
inline const QString kNoStatement = QStringLiteral("the text holds no statement");
inline const QString kNotAQuery = QStringLiteral("not a query: the statement returns no rows");
inline const QString kNotReadOnly = QStringLiteral("a retrieval must not change data: the statement is not read-only");
inline const QString kNotConnected = QStringLiteral("not connected to a database");
inline const QString kCancelled = QStringLiteral("cancelled by the user");
// A change refused on a connection that streams one statement at a time while a retrieval reads.
inline const QString kRetrievalReading = QStringLiteral(
    "another retrieval on this connection is still reading its rows, which a change would end: stop it, or "
    "wait for it to end");
// next() called again from an event handled while the same cursor waits for its row.
inline const QString kAlreadyWaiting = QStringLiteral("the retrieval is already waiting for its next row");
// A retrieval whose connection was disconnected or destroyed (SQLSTATE 08003).
inline const QString kClosedDuringRetrieval = QStringLiteral("the connection was closed during the retrieval");
inline const QString kBusy
    = QStringLiteral("the connection is busy with another statement: wait for it to end, or cancel it");

// True when text holds nothing but white space, comments (-- and /* */) and semicolons.
bool isBlank(std::string_view text);

// Splits a trusted script of our own into statements at semicolons outside quotes and comments;
// pieces that are blank are dropped.
QStringList splitScript(const QString& script);

// "name" with embedded double quotes doubled (standard SQL, both backends).
QString quoteIdentifier(const QString& name);

// What closes an Oracle q'…' quote opened with open: the bracket's partner, or the character itself.
char16_t qQuoteClosing(char16_t open);
// 'text' with every single quote doubled (standard SQL, every backend).
QString quoteLiteral(const QString& text);
// How a database reads an identifier written without quotes: as typed, or folded to lower or upper case.
enum class Folding { None, Lower, Upper };
// A name the database reads unquoted as itself: a letter or underscore, then letters, digits,
// underscores and dollar signs (all in the case the database folds to, if it folds), and no reserved word.
bool isPlainIdentifier(const QString& name, Folding folding);
// "schema"."table", or "table" when schema is empty; each name as the database reports it.
QString quoteTableName(const QString& schema, const QString& table);

// The text form in which a bound value travels to the database: ISO 8601 dates and times
// ("yyyy-MM-ddTHH:mm:ss[.zzz]"), "true"/"false", numbers with a decimal point, UTF-8 text.
QByteArray valueText(const QVariant& value);

}  // namespace db::sqltext
