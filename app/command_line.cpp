/*
 * Turns the argument list into one CommandLine value, which main acts on before it creates the
 * QApplication. Options are taken left to right and file names are gathered on the way; a start is
 * then given at most one file, sorted into a statement file or a database file. Trouble comes back
 * as a value with action Refuse and a sentence, which main prints.
 */
#include "app/command_line.h"

#include "platform/db/database_files.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
QString tr(const char* text) { return QCoreApplication::translate("CommandLine", text); }

CommandLine refused(const QString& sentence)
{
    // A fresh value, so that a refusal drops the files and flags read before the argument at
    // fault.
    CommandLine line;
    line.action = CommandLine::Action::Refuse;
    line.refusal = sentence;
    return line;
}
}  // namespace

CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine line;
    QStringList files;
    bool optionsEnded = false;
    for (const QString& argument : arguments.mid(1)) {
        // A lone - and whatever follows -- count as file names, so that -- -a.sql opens a file
        // whose name begins with a dash.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            files << argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            line.action = Action::Help;
        } else if (argument == QLatin1String("--version")) {
            // Help wins in either order: after --help this test keeps it, and a later --help
            // overwrites Version.
            if (line.action != Action::Help)
                line.action = Action::Version;
        } else if (argument == QLatin1String("--quit-at-logon")) {
            line.quitAtLogon = true;
        } else {
            return refused(tr("unknown option %1").arg(argument));
        }
    }
    // Help and Version need no file, so --help a.sql b.sql is answered rather than refused for two
    // files.
    if (line.action != Action::Start)
        return line;
    if (files.size() > 1)
        return refused(
            tr("one file at a time, a .sql statement file or a database file (%1 were given)").arg(files.size()));
    if (files.isEmpty())
        return line;

    const QString path = QFileInfo(files.constFirst()).absoluteFilePath();
    // The last suffix decides, in upper or lower case: a.db.SQL is a statement file, and
    // serverNameForFile is not asked.
    if (QFileInfo(path).suffix().compare(QLatin1String("sql"), Qt::CaseInsensitive) == 0) {
        line.statementFile = path;
    } else if (const QString server = db::serverNameForFile(path); !server.isEmpty()) {
        line.databaseFile = path;
        line.serverName = server;
    } else {
        return refused(tr("%1 is neither a .sql statement file nor a database file (.db, .sqlite, .sqlite3 or "
                          "another file SQLite wrote)")
                           .arg(files.constFirst()));
    }
    return line;
}

QString CommandLine::helpText()
{
    return tr("Usage: vantorin [FILE]\n"
              "A desktop workbench for Oracle, PostgreSQL and SQLite databases.\n"
              "\n"
              "  FILE.sql          open the statement file in the SQL Workspace after the Logon\n"
              "  FILE.db           offer the Logon with the SQLite file's server name filled in\n"
              "                    (also FILE.sqlite, FILE.sqlite3 and any other SQLite file)\n"
              "  --quit-at-logon   start, and end as soon as the Logon shows (checks that the\n"
              "                    program starts where it is installed)\n"
              "  -h, --help        show this text and end\n"
              "  --version         show the version and end\n"
              "\n"
              "Settings: ~/.config/vantorin/vantorin.conf; Oracle's client library: the setting\n"
              "oracle/client_library (the library file or its folder).\n");
}

QString CommandLine::versionText() { return QStringLiteral("vantorin " VANTORIN_VERSION "\n"); }
