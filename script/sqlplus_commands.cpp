#include "script/sqlplus_commands.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

namespace sqlplus {

namespace {
QString tr(const char* text) { return QCoreApplication::translate("sqlplus", text); }

// SQL*Plus commands read nowhere here: refused by name. START is one unless a transaction follows.
const QStringList kRefused { QStringLiteral("ACCEPT"), QStringLiteral("APPEND"), QStringLiteral("ARCHIVE"),
    QStringLiteral("ATTRIBUTE"), QStringLiteral("BREAK"), QStringLiteral("BTITLE"), QStringLiteral("CHANGE"),
    QStringLiteral("CLEAR"), QStringLiteral("COL"), QStringLiteral("COLUMN"), QStringLiteral("COMPUTE"),
    QStringLiteral("CONN"), QStringLiteral("CONNECT"), QStringLiteral("DEL"), QStringLiteral("DESC"),
    QStringLiteral("DESCRIBE"), QStringLiteral("DISC"), QStringLiteral("DISCONNECT"), QStringLiteral("EDIT"),
    QStringLiteral("EXEC"), QStringLiteral("EXIT"), QStringLiteral("GET"), QStringLiteral("HISTORY"),
    QStringLiteral("HOST"), QStringLiteral("INPUT"), QStringLiteral("LIST"), QStringLiteral("PASSWORD"),
    QStringLiteral("PAUSE"), QStringLiteral("PRINT"), QStringLiteral("QUIT"), QStringLiteral("RECOVER"),
    QStringLiteral("REPFOOTER"), QStringLiteral("REPHEADER"), QStringLiteral("RUN"), QStringLiteral("SAVE"),
    QStringLiteral("SHUTDOWN"), QStringLiteral("SPOOL"), QStringLiteral("STA"), QStringLiteral("START"),
    QStringLiteral("STARTUP"), QStringLiteral("STORE"), QStringLiteral("TIMING"), QStringLiteral("TTITLE"),
    QStringLiteral("UNDEF"), QStringLiteral("UNDEFINE"), QStringLiteral("VAR"), QStringLiteral("VARIABLE"),
    QStringLiteral("XQUERY") };
// SET options of SQL*Plus besides the two read here; any other SET is the database's own statement.
const QStringList kSetOptions { QStringLiteral("APPINFO"), QStringLiteral("ARRAYSIZE"), QStringLiteral("AUTOCOMMIT"),
    QStringLiteral("AUTOPRINT"), QStringLiteral("AUTOTRACE"), QStringLiteral("BLOCKTERMINATOR"),
    QStringLiteral("CMDSEP"), QStringLiteral("COLSEP"), QStringLiteral("CONCAT"), QStringLiteral("COPYCOMMIT"),
    QStringLiteral("ECHO"), QStringLiteral("EMBEDDED"), QStringLiteral("ESCAPE"), QStringLiteral("FEEDBACK"),
    QStringLiteral("HEADING"), QStringLiteral("HEADSEP"), QStringLiteral("LINESIZE"), QStringLiteral("LONG"),
    QStringLiteral("MARKUP"), QStringLiteral("NEWPAGE"), QStringLiteral("NULL"), QStringLiteral("NUMFORMAT"),
    QStringLiteral("NUMWIDTH"), QStringLiteral("PAGESIZE"), QStringLiteral("PAUSE"), QStringLiteral("SCAN"),
    QStringLiteral("SQLBLANKLINES"), QStringLiteral("SQLPROMPT"), QStringLiteral("SQLTERMINATOR"),
    QStringLiteral("TAB"), QStringLiteral("TERMOUT"), QStringLiteral("TIME"), QStringLiteral("TIMING"),
    QStringLiteral("TRIMOUT"), QStringLiteral("TRIMSPOOL"), QStringLiteral("VERIFY"), QStringLiteral("WRAP") };

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

// The words of a command line, upper case, its trailing ';' left out.
QStringList wordsOf(const QString& line)
{
    QString body = line.trimmed();
    if (body.endsWith(QLatin1Char(';')))
        body.chop(1);
    return body.toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

Command refuse(Command c, const QString& what)
{
    c.kind = Command::Kind::Refused;
    c.why = tr("Line %1: %2 is not run here (the SQL Script reads /, REM, PROMPT, SET SERVEROUTPUT, SET DEFINE, "
               "DEFINE and WHENEVER SQLERROR); take it out of the script.")
                .arg(c.line)
                .arg(what);
    return c;
}

// The command the line is, or false when it is none (a statement's own line).
bool commandOf(const QString& line, Command& c)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return false;
    if (trimmed == QLatin1String("/")) {
        c.kind = Command::Kind::Slash;
        return true;
    }
    if (trimmed.startsWith(QLatin1Char('\\'))) {
        c = refuse(c, tr("psql's command %1").arg(trimmed.section(QLatin1Char(' '), 0, 0)));
        return true;
    }
    if (trimmed.startsWith(QLatin1Char('@')) || trimmed.startsWith(QLatin1Char('!'))
        || trimmed.startsWith(QLatin1Char('$'))) {
        c = refuse(c, tr("the SQL*Plus command %1").arg(trimmed.section(QLatin1Char(' '), 0, 0)));
        return true;
    }
    const QStringList words = wordsOf(trimmed);
    const QString first = words.value(0);
    if (first == QLatin1String("REM") || first == QLatin1String("REMARK")) {
        c.kind = Command::Kind::Remark;
        return true;
    }
    if (first == QLatin1String("PRO") || first == QLatin1String("PROMPT")) {
        c.kind = Command::Kind::Prompt;
        c.value
            = trimmed.mid(trimmed.indexOf(QLatin1Char(' ')) < 0 ? trimmed.size() : trimmed.indexOf(QLatin1Char(' ')))
                  .trimmed();
        return true;
    }
    if (first == QLatin1String("SET") && words.size() >= 2) {
        const QString option = words[1];
        if (option == QLatin1String("SERVEROUTPUT") || option == QLatin1String("SERVEROUT")) {
            const bool sized = words.size() == 5 && words[3] == QLatin1String("SIZE");
            if ((words.size() == 3 || sized) && (words[2] == QLatin1String("ON") || words[2] == QLatin1String("OFF"))) {
                c.kind = Command::Kind::ServerOutput;
                c.on = words[2] == QLatin1String("ON");
            } else {
                c = refuse(c, tr("SET SERVEROUTPUT with anything but ON or OFF"));
            }
            return true;
        }
        if (option == QLatin1String("DEFINE") || option == QLatin1String("DEF")) {
            if (words.size() == 3 && (words[2] == QLatin1String("ON") || words[2] == QLatin1String("OFF"))) {
                c.kind = Command::Kind::DefineSwitch;
                c.on = words[2] == QLatin1String("ON");
            } else {
                c = refuse(c, tr("SET DEFINE with anything but ON or OFF"));
            }
            return true;
        }
        if (kSetOptions.contains(option)) {
            c = refuse(c, tr("the SQL*Plus command SET %1").arg(option));
            return true;
        }
        return false;
    }
    if (first == QLatin1String("DEF") || first == QLatin1String("DEFINE")) {
        QString rest = trimmed.mid(first.size()).trimmed();
        if (rest.endsWith(QLatin1Char(';')))
            rest.chop(1);
        const qsizetype equals = rest.indexOf(QLatin1Char('='));
        const QString name = rest.left(equals).trimmed();
        QString value = rest.mid(equals + 1).trimmed();
        if (value.size() >= 2 && (value.front() == u'\'' || value.front() == u'"') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        const bool plainName = !name.isEmpty() && std::all_of(name.begin(), name.end(), isNameChar);
        if (equals < 0 || !plainName) {
            c = refuse(c, tr("DEFINE without name = value"));
            return true;
        }
        c.kind = Command::Kind::Define;
        c.name = name.toUpper();
        c.value = value;
        return true;
    }
    if (first == QLatin1String("WHENEVER")) {
        const QString rest = words.mid(2).join(QLatin1Char(' '));
        c.kind = Command::Kind::WheneverError;
        if (words.value(1) != QLatin1String("SQLERROR"))
            c = refuse(c, tr("WHENEVER %1").arg(words.value(1)));
        else if (rest == QLatin1String("CONTINUE") || rest == QLatin1String("CONTINUE NONE"))
            c.on = true;
        else if (rest == QLatin1String("EXIT") || rest == QLatin1String("EXIT FAILURE"))
            c.exit = Command::Exit::Stay;
        else if (rest == QLatin1String("EXIT ROLLBACK") || rest == QLatin1String("EXIT FAILURE ROLLBACK"))
            c.exit = Command::Exit::Rollback;
        else if (rest == QLatin1String("EXIT COMMIT") || rest == QLatin1String("EXIT FAILURE COMMIT"))
            c.exit = Command::Exit::Commit;
        else
            c = refuse(c, tr("WHENEVER SQLERROR %1").arg(rest));
        return true;
    }
    if (first == QLatin1String("START") && words.value(1) == QLatin1String("TRANSACTION"))
        return false;
    if (kRefused.contains(first)) {
        c = refuse(c, tr("the SQL*Plus command %1").arg(first));
        return true;
    }
    return false;
}
}  // namespace

const Command* Read::refused() const
{
    for (const Command& c : commands)
        if (c.kind == Command::Kind::Refused)
            return &c;
    return nullptr;
}

Read read(const QString& text, const BetweenStatements& between)
{
    Read out;
    out.statements = text;
    qsizetype begin = 0;
    int line = 1;
    while (begin <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), begin);
        if (end < 0)
            end = text.size();
        const QString lineText = text.mid(begin, end - begin);
        Command c;
        c.begin = begin;
        c.line = line;
        c.text = lineText.trimmed();
        // Only a line that reads as a command costs a look at what comes before it.
        if (commandOf(lineText, c) && between(out.statements.left(begin))) {
            for (qsizetype i = begin; i < end; ++i)
                out.statements[i] = QLatin1Char(' ');
            out.commands.push_back(std::move(c));
        }
        begin = end + 1;
        ++line;
    }
    return out;
}

bool hasSubstitution(const QString& text)
{
    for (qsizetype i = text.indexOf(QLatin1Char('&')); i >= 0; i = text.indexOf(QLatin1Char('&'), i + 1)) {
        qsizetype name = i + 1;
        if (name < text.size() && text[name] == u'&')
            ++name;
        if (name < text.size() && isNameChar(text[name]))
            return true;
    }
    return false;
}

bool substitute(QString& text, std::map<QString, QString>& defines, std::map<QString, QString>& runDefines,
    const std::function<bool(const QString& name, QString& value)>& ask, QStringList* used)
{
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'&') {
            out += text[i++];
            continue;
        }
        const bool twice = i + 1 < text.size() && text[i + 1] == u'&';
        qsizetype nameBegin = i + (twice ? 2 : 1);
        qsizetype nameEnd = nameBegin;
        while (nameEnd < text.size() && isNameChar(text[nameEnd]))
            ++nameEnd;
        if (nameEnd == nameBegin) {
            out += text.mid(i, nameBegin - i);
            i = nameBegin;
            continue;
        }
        const QString name = text.mid(nameBegin, nameEnd - nameBegin).toUpper();
        QString value;
        if (auto found = defines.find(name); found != defines.end()) {
            value = found->second;
        } else if (auto forRun = runDefines.find(name); forRun != runDefines.end()) {
            value = forRun->second;
        } else {
            if (!ask(name, value))
                return false;
            (twice ? defines : runDefines)[name] = value;
        }
        if (used && !used->contains(name + QLatin1Char('=') + value))
            used->append(name + QLatin1Char('=') + value);
        out += value;
        i = nameEnd < text.size() && text[nameEnd] == u'.' ? nameEnd + 1 : nameEnd;
    }
    text = out;
    return true;
}

}  // namespace sqlplus
