#pragma once
// The tilde escapes of grid descriptions. Inside a double-quoted description string "~"" stands for a
// double quote, "~~" for a tilde and "~r" "~n" "~t" for CR, LF and TAB, so every element of a
// description stays on one line. A stored query as the windows read it escapes double quotes only.
#include <QString>
#include <QStringList>
#include <optional>

namespace grid {

// Escapes text for use between double quotes in a description (quotes not included).
QString escapeTilde(const QString& text);
// Inverse of escapeTilde. An unknown escape keeps the character after the tilde; a lone tilde at the
// end is kept as it is.
QString unescapeTilde(const QString& text);

// A stored query in its stored form: every double quote written as tilde + double quote.
QString escapeQuotes(const QString& sql);
// Inverse of escapeQuotes: every tilde + double quote becomes a double quote; other tildes stay.
QString unescapeQuotes(const QString& text);

// Several names in one description property: a qualified name ("schema.table", "table.column") or
// a key list ("a,b"). A name that is empty, holds the separator or a double quote, or has blanks at
// either end goes between double quotes with its quotes doubled, as SQL writes it, so that reading
// it back gives each name exactly, whatever the database allowed in it.
QString joinNames(const QStringList& names, QChar separator);
// Inverse of joinNames; nothing for a text joinNames never writes (an unterminated quote, text
// after a closing quote).
std::optional<QStringList> splitNames(const QString& text, QChar separator);

}  // namespace grid
