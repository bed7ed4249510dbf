#pragma once
// The tilde escapes of grid descriptions. Inside a double-quoted description string "~"" stands for a
// double quote, "~~" for a tilde and "~r" "~n" "~t" for CR, LF and TAB, so every element of a
// description stays on one line. A stored query as the windows read it escapes double quotes only.
#include <QString>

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

}  // namespace grid
