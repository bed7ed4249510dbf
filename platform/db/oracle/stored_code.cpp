/*
 * Recognises PL/SQL and stored code from the opening words of a statement, without tokenizing the
 * rest. One function answers whether the text is a block or creates stored code; the other
 * extracts the created object's type, owner, name and the place where its source begins. Each
 * scans the words on its own, passing over blanks and comments, and then walks the optional words
 * of CREATE in their fixed order with a local skip helper. The words are views into the caller's
 * text, so they are valid only while that text lives.
 */
#include "platform/db/oracle/stored_code.h"

#include <QString>
#include <array>
#include <vector>

namespace db::oracle {

namespace {
constexpr int kWordsRead = 7;  // CREATE OR REPLACE NONEDITIONABLE AND RESOLVE JAVA, at the longest

bool isWordChar(char16_t c)
{
    // Everything from 0x80 up counts as part of a word, so that a name with letters outside ASCII
    // is not cut short.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$'
        || c == u'#' || c >= 0x80;
}

// The first words of head, up to the first thing that is neither a word, a blank nor a comment.
int firstWords(QStringView head, std::array<QStringView, kWordsRead>& words)
{
    int count = 0;
    qsizetype i = 0;
    const qsizetype n = head.size();
    while (i < n && count < kWordsRead) {
        const QChar c = head[i];
        if (c.isSpace()) {
            ++i;
        } else if (head.mid(i, 2) == u"--") {
            while (i < n && head[i] != u'\n')
                ++i;
        } else if (head.mid(i, 2) == u"/*") {
            const qsizetype end = head.indexOf(u"*/", i + 2);
            // An unclosed comment swallows the rest of the text, and the words found before it
            // still count.
            i = end < 0 ? n : end + 2;
        } else if (isWordChar(c.unicode())) {
            const qsizetype start = i;
            while (i < n && isWordChar(head[i].unicode()))
                ++i;
            words[size_t(count++)] = head.mid(start, i - start);
        } else {
            break;
        }
    }
    return count;
}

bool is(QStringView word, const char* name) { return word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }
}  // namespace

bool isPlsqlBlock(QStringView head)
{
    std::array<QStringView, kWordsRead> words;
    const int count = firstWords(head, words);
    if (count == 0)
        return false;
    if (is(words[0], "DECLARE") || is(words[0], "BEGIN"))
        return true;
    if (!is(words[0], "CREATE"))
        return false;
    int i = 1;
    // Steps over the word only when it comes next, so an absent optional word leaves the position
    // as it was. Once the words run out it answers false.
    const auto skip = [&](const char* word) {
        if (i < count && is(words[size_t(i)], word)) {
            ++i;
            return true;
        }
        return false;
    };
    if (skip("OR"))
        skip("REPLACE");
    if (!skip("EDITIONABLE"))
        skip("NONEDITIONABLE");
    if (skip("AND") && !skip("RESOLVE"))
        skip("COMPILE");
    skip("NOFORCE");
    // The kind must stand exactly here: CREATE OR REPLACE VIEW stops at VIEW and gives false, and
    // a table named TYPE does not match, since TABLE comes first.
    return skip("PROCEDURE") || skip("FUNCTION") || skip("PACKAGE") || skip("TRIGGER") || skip("TYPE")
        || skip("LIBRARY") || skip("JAVA");
}

std::optional<StoredObject> storedObjectOf(QStringView statement)
{
    // The words up to the name, each with where it begins; a quoted name keeps its quotes.
    struct Word {
        QStringView text;
        qsizetype begin;
    };
    std::vector<Word> words;
    qsizetype i = 0;
    const qsizetype n = statement.size();
    // Enough for the longest form read below: CREATE OR REPLACE NONEDITIONABLE PACKAGE BODY
    // owner.name makes 9 entries, the dot being one of its own.
    constexpr size_t kRead = 12;
    while (i < n && words.size() < kRead) {
        const QChar c = statement[i];
        if (c.isSpace()) {
            ++i;
        } else if (statement.mid(i, 2) == u"--") {
            while (i < n && statement[i] != u'\n')
                ++i;
        } else if (statement.mid(i, 2) == u"/*") {
            const qsizetype end = statement.indexOf(u"*/", i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'"') {
            const qsizetype end = statement.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? n : end + 1;
            // With its quotes kept, a name such as "BODY" cannot match a keyword in skip, and
            // nameOf can tell that its case must stay.
            words.push_back({ statement.mid(i, stop - i), i });
            i = stop;
        } else if (isWordChar(c.unicode())) {
            const qsizetype start = i;
            while (i < n && isWordChar(statement[i].unicode()))
                ++i;
            words.push_back({ statement.mid(start, i - start), start });
        } else if (c == u'.') {
            words.push_back({ statement.mid(i, 1), i });
            ++i;
        } else {
            break;
        }
    }
    size_t k = 0;
    const auto skip = [&](const char* word) {
        if (k < words.size() && is(words[k].text, word)) {
            ++k;
            return true;
        }
        return false;
    };
    if (!skip("CREATE"))
        return std::nullopt;
    if (skip("OR"))
        skip("REPLACE");
    if (!skip("EDITIONABLE"))
        skip("NONEDITIONABLE");
    if (k >= words.size())
        return std::nullopt;
    StoredObject object;
    // The offset of the kind word, past CREATE and its options: 18 for "create or replace package
    // body hr.pay".
    object.sourceBegin = words[k].begin;
    // LIBRARY and JAVA are not in this list, so they give nullopt although isPlsqlBlock accepts
    // them.
    for (const char* kind : { "PROCEDURE", "FUNCTION", "PACKAGE", "TRIGGER", "TYPE" }) {
        if (!skip(kind))
            continue;
        object.type = QString::fromLatin1(kind);
        // BODY is read as part of the type for these two kinds alone; after PROCEDURE it would be
        // the object's name.
        if ((object.type == QLatin1String("PACKAGE") || object.type == QLatin1String("TYPE")) && skip("BODY"))
            object.type += QStringLiteral(" BODY");
        break;
    }
    if (object.type.isEmpty() || k >= words.size())
        return std::nullopt;
    const auto nameOf = [](QStringView word) {
        // Oracle folds unquoted names to upper case and keeps quoted ones as written: hr becomes
        // HR, "Pay" becomes Pay.
        return word.startsWith(u'"') ? word.mid(1, word.size() - 2).toString() : word.toString().toUpper();
    };
    object.name = nameOf(words[k].text);
    // The first name turns out to be the owner once a dot and another word follow: hr."Pay" gives
    // owner HR and name Pay. Without them the owner is left unset.
    if (k + 2 < words.size() && words[k + 1].text == u".") {
        object.owner = object.name;
        object.name = nameOf(words[k + 2].text);
    }
    return object;
}

}  // namespace db::oracle
