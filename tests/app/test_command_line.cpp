// The command line: what it asks for, the program's own answers on the terminal, and a statement
// file or a database file given to it, started as the executable starts the program.
#include "app/command_line.h"
#include "app/vantorin.h"
#include "common/test_database.h"
#include "common/ui_driver.h"
#include "connect/connection_slots.h"
#include "platform/db/connection.h"
#include "platform/runtime/runtime.h"
#include "shell/w_frame.h"
#include "sqlpad/w_sqlpad.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Line breaks and leading blanks are deliberate: the workspace has to show the file's text
// unchanged.
const QString kStatement = QStringLiteral("select id, label\n  from t\n order by id");

// Read before the dialog is answered, since it tells what the program itself put into the server
// field.
QString readLogonServer(QWidget* dialog) { return dialog->findChild<QLineEdit*>(QStringLiteral("sle_server"))->text(); }

// Lets a handler wait for the logon while a message box is the modal window.
bool isLogon(QWidget* w) { return w->objectName() == QLatin1String("w_logon"); }

// Leaves sle_server alone, so the logon goes to whatever that field holds: the name the program
// offered, or one the test set beforehand.
void typeCredentialsAndOk(QWidget* dialog)
{
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("sle_id")), QStringLiteral("scott"));
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("sle_pwd")), QStringLiteral("tiger"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cb_ok")), Qt::LeftButton);
}

// Null when the frame is of another class, or when no sheet or another kind of sheet is active.
// The callers check for null before using the pad.
w_sqlpad* activePad(QWidget* frame)
{
    auto* f = qobject_cast<w_frame*>(frame);
    return f ? qobject_cast<w_sqlpad*>(f->activeSheet()) : nullptr;
}
}  // namespace

// Tests at two levels: parse and app.open run inside the test process, while programAnswers starts
// the built executable and looks at its output and exit code. All of them share the files that
// initTestCase puts into m_dir, and m_dir removes them with itself.
class TestCommandLine : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Made anew by init for each test function and each data row, so a count of 0 speaks of that
    // run alone.
    std::unique_ptr<ui::EndRecorder> m_ended;

    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString table = QStringLiteral("create table t(id integer primary key, label text);"
                                             "insert into t values (1, 'one');");
        // Four copies of one database. The suffix of shop.data is not a known one, so only its
        // content can show that it is a database.
        for (const char* name : { "shop.db", "shop.sqlite", "shop.sqlite3", "shop.data" })
            QCOMPARE(testdb::makeSqliteFile(path(QString::fromLatin1(name)), table), QString());
        // Both files are flushed and closed when their QFile objects go out of scope here, before
        // the first test reads them.
        QFile statement(path(QStringLiteral("report.sql")));
        QVERIFY(statement.open(QIODevice::WriteOnly));
        statement.write(kStatement.toUtf8());
        QFile text(path(QStringLiteral("notes.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a database");
        // A folder whose name passes for a statement file, so the failure comes only on reading
        // it.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.sql")));
    }
    void init() { m_ended = std::make_unique<ui::EndRecorder>(); }
    // Runs after a failed test too. A failed check returns from the test at once, so a dialog
    // handler may still be waiting at this point.
    void cleanup()
    {
        ui::cancelPendingModals();
        m_ended.reset();
    }

    // Each row gives the arguments without the program name, then the expected fields of the
    // parsed line. The action travels as an int, which needs no metatype declaration of its own.
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("statementFile");
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<bool>("quitAtLogon");
        const int start = int(CommandLine::Action::Start), help = int(CommandLine::Action::Help),
                  version = int(CommandLine::Action::Version), refuse = int(CommandLine::Action::Refuse);
        const QString db = path(QStringLiteral("shop.db"));
        QTest::newRow("nothing") << QStringList {} << start << ""
                                 << "" << false;
        QTest::newRow("--help") << QStringList { "--help" } << help << ""
                                << "" << false;
        QTest::newRow("-h") << QStringList { "-h" } << help << ""
                            << "" << false;
        QTest::newRow("--version") << QStringList { "--version" } << version << ""
                                   << "" << false;
        // The version option stands first here, so the row shows that the order of the two does
        // not decide.
        QTest::newRow("help wins over version") << QStringList { "--version", "--help" } << help << ""
                                                << "" << false;
        QTest::newRow(".sql") << QStringList { path("report.sql") } << start << path("report.sql") << "" << false;
        // No such file exists. Parsing goes by the suffix, in either case, and leaves a missing
        // file to be reported when it is opened.
        QTest::newRow(".SQL, not there yet")
            << QStringList { path("LATER.SQL") } << start << path("LATER.SQL") << "" << false;
        QTest::newRow(".db") << QStringList { db } << start << "" << QString("sqlite:" + db) << false;
        QTest::newRow(".sqlite") << QStringList { path("shop.sqlite") } << start << ""
                                 << QString("sqlite:" + path("shop.sqlite")) << false;
        QTest::newRow(".sqlite3") << QStringList { path("shop.sqlite3") } << start << ""
                                  << QString("sqlite:" + path("shop.sqlite3")) << false;
        // Accepted for its content; notes.txt below has an unknown suffix as well, but no database
        // inside, and is refused.
        QTest::newRow("a SQLite file of another name")
            << QStringList { path("shop.data") } << start << "" << QString("sqlite:" + path("shop.data")) << false;
        // A known suffix is enough for a missing file, whereas "gone" further down has neither
        // suffix nor content to go by and is refused.
        QTest::newRow(".db, missing") << QStringList { path("gone.db") } << start << ""
                                      << QString("sqlite:" + path("gone.db")) << false;
        QTest::newRow("a name after --") << QStringList { "--", path("-odd.sql") } << start << path("-odd.sql") << ""
                                         << false;
        QTest::newRow("--quit-at-logon with a file")
            << QStringList { "--quit-at-logon", db } << start << "" << QString("sqlite:" + db) << true;
        QTest::newRow("unknown option") << QStringList { "--bogus" } << refuse << ""
                                        << "" << false;
        // The valid database after the option does not rescue the line: nothing of it is kept, and
        // the server name stays empty.
        QTest::newRow("unknown short option") << QStringList { "-x", db } << refuse << ""
                                              << "" << false;
        QTest::newRow("text file") << QStringList { path("notes.txt") } << refuse << ""
                                   << "" << false;
        QTest::newRow("missing file of no known kind") << QStringList { path("gone") } << refuse << ""
                                                       << "" << false;
        QTest::newRow("two files") << QStringList { path("report.sql"), db } << refuse << ""
                                   << "" << false;
    }
    // Puts a program name in front, since parse takes the whole argument list with the program
    // first.
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, statementFile);
        QFETCH(QString, serverName);
        QFETCH(bool, quitAtLogon);
        const CommandLine line = CommandLine::parse(QStringList { QStringLiteral("vantorin") } + arguments);
        QCOMPARE(int(line.action), action);
        QCOMPARE(line.statementFile, statementFile);
        QCOMPARE(line.serverName, serverName);
        // The database file and the server name are set together or not at all. For shop.db both
        // are filled; for report.sql both are empty.
        QCOMPARE(line.databaseFile.isEmpty(), serverName.isEmpty());
        QCOMPARE(line.quitAtLogon, quitAtLogon);
        // A refusal text goes with Refuse and with no other action.
        QCOMPARE(line.refusal.isEmpty(), action != int(CommandLine::Action::Refuse));
    }

    // The program itself: what it prints, where, and how it ends.
    void programAnswers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");  // the start of standard output, empty for none
        QTest::addColumn<QString>("err");  // the whole of standard error
        // Exit code 0 goes with an answer on standard output, 2 with a refusal on standard error;
        // the other stream has to stay empty.
        QTest::newRow("--help") << QStringList { "--help" } << 0 << "Usage: vantorin [FILE]\n"
                                << "";
        QTest::newRow("--version") << QStringList { "--version" } << 0 << "vantorin 1.2\n"
                                   << "";
        QTest::newRow("unknown option") << QStringList { "--bogus" } << 2 << ""
                                        << "vantorin: unknown option --bogus. Try 'vantorin --help'.\n";
        // The bare name resolves because the program is started in the folder of the test files.
        QTest::newRow("text file") << QStringList { "notes.txt" } << 2 << ""
                                   << "vantorin: notes.txt is neither a .sql statement file nor a database file "
                                      "(.db, .sqlite, .sqlite3 or another file SQLite wrote). Try 'vantorin --help'.\n";
        // Neither file exists; the number of files alone is the reason for refusing.
        QTest::newRow("two files") << QStringList { "a.sql", "b.sql" } << 2 << ""
                                   << "vantorin: one file at a time, a .sql statement file or a database file (2 "
                                      "were given). Try 'vantorin --help'.\n";
        // Gets as far as the Logon and ends by itself, so the start-up can be checked with nobody
        // there to answer the dialog.
        QTest::newRow("--quit-at-logon") << QStringList { "--quit-at-logon" } << 0 << "vantorin: Logon shown\n"
                                         << "";
    }
    void programAnswers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess program;
        program.setWorkingDirectory(m_dir.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Keeps the program away from the settings of the user who runs the tests. The two XDG
        // variables are set as well, because inherited values would take precedence over HOME.
        environment.insert(QStringLiteral("HOME"), m_dir.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(VANTORIN_EXECUTABLE), arguments);
        // Waits up to two minutes, and fails if the program is still running then.
        QVERIFY(program.waitForFinished(120000));
        const QString stdOut = QString::fromLocal8Bit(program.readAllStandardOutput());
        // Qt's own notes about the offscreen platform are not the program's.
        QStringList errLines = QString::fromLocal8Bit(program.readAllStandardError()).split(QLatin1Char('\n'));
        // Drops whole lines only. Splitting "a\n" gives "a" and an empty string, and joining them
        // restores the final line break; if a Qt note was the only line, the empty string left
        // over compares equal to no output.
        errLines.removeIf([](const QString& line) {
            return line.startsWith(QLatin1String("This plugin does not support"))
                || line.startsWith(QLatin1String("QStandardPaths:"));
        });
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        // Every string starts with the empty string, so an expected empty output needs a test of
        // its own, or anything printed would pass.
        QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
        QCOMPARE(errLines.join(QLatin1Char('\n')), err);
    }

    // A statement file says nothing about the server, so the logon comes up with an empty server
    // field. The test fills that in, and the file's text then appears in the workspace that the
    // logon opens.
    void statementFileOpensInTheWorkspaceAfterTheLogon()
    {
        vantorin app;
        // Differs from an empty field, so the comparison below also fails if no logon ever
        // appeared.
        QString offered = QStringLiteral("(no logon)");
        // Set up before app.open, which runs the modal logon and comes back only when it has been
        // answered.
        ui::whenModal([&offered, this](QWidget* dialog) {
            offered = readLogonServer(dialog);
            dialog->findChild<QLineEdit*>(QStringLiteral("sle_server"))
                ->setText(QStringLiteral("sqlite:") + path(QStringLiteral("shop.db")));
            typeCredentialsAndOk(dialog);
        });
        app.open(CommandLine::parse({ QStringLiteral("vantorin"), path(QStringLiteral("report.sql")) }));
        QCOMPARE(offered, QString());
        QCOMPARE(m_ended->count(), 0);
        w_sqlpad* pad = activePad(app.frame());
        QVERIFY(pad);
        // Retries for a while, so the text may also arrive after open has returned.
        QTRY_COMPARE(pad->mle_1->toPlainText(), kStatement);
        QCOMPARE(pad->is_file, path(QStringLiteral("report.sql")));
        QCOMPARE(pad->windowTitle(), QStringLiteral("SQL Workspace - report.sql"));
        delete app.frame();
    }

    void databaseFileIsOfferedInTheLogon_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : { "shop.db", "shop.sqlite", "shop.sqlite3", "shop.data" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    // Follows one database file from a relative name on the command line, through the logon, to
    // the connection of the workspace it opens. A second logon in the same program then has to
    // start empty.
    void databaseFileIsOfferedInTheLogon()
    {
        QFETCH(QString, name);
        vantorin app;
        QString offered, focused;
        ui::whenModal([&offered, &focused](QWidget* dialog) {
            offered = readLogonServer(dialog);
            // The focus is expected in the user field, as the server is filled in already. With no
            // focus at all the name stays empty and the comparison below fails.
            focused = dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString();
            typeCredentialsAndOk(dialog);
        });
        // A relative name, as typed in a terminal in the file's folder.
        const QString before = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        const CommandLine line = CommandLine::parse({ QStringLiteral("vantorin"), name });
        // Set back before open, as the current folder belongs to the whole process. The offered
        // name can thus be right only if parse itself made it absolute: "shop.db" has to come out
        // as "sqlite:" and the full path.
        QDir::setCurrent(before);
        app.open(line);
        QCOMPARE(offered, QStringLiteral("sqlite:") + path(name));
        QCOMPARE(focused, QStringLiteral("sle_id"));
        QCOMPARE(m_ended->count(), 0);
        w_sqlpad* pad = activePad(app.frame());
        QVERIFY(pad);
        // Looks at the connection behind the pad's slot, so it proves which file was really opened
        // and not merely what the dialog showed.
        QCOMPARE(sqlca_slots::byName(pad->istr_sqlca.s_sqlca)->target().database, path(name));
        QVERIFY(pad->mle_1->toPlainText().isEmpty());

        // The file belongs to the start-up logon: New Connection starts empty.
        QString offeredLater = QStringLiteral("(no logon)");
        ui::whenModal([&offeredLater](QWidget* dialog) {
            offeredLater = readLogonServer(dialog);
            // Cancelled once the field has been read, so no second connection is made.
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cb_cancel")), Qt::LeftButton);
        });
        rt::raise(app.frame(), "ue_logon");
        QCOMPARE(offeredLater, QString());
        delete app.frame();
    }

    // A file that cannot be read is said in a box; the program goes on to the Logon without it,
    // and the logon opens an empty workspace.
    void unreadableFileIsSaidAndTheProgramGoesOn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing .sql") << "gone.sql"
                                      << "No such file or directory";
        QTest::newRow("missing .db") << "gone.db"
                                     << "No such file or directory";
        QTest::newRow("a folder") << "folder.sql"
                                  << "is a directory";
    }
    // Two modal windows come up in turn during app.open: the box with the reason, then the logon.
    // Each has its own handler, and both are set up beforehand.
    void unreadableFileIsSaidAndTheProgramGoesOn()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        vantorin app;
        const auto box = ui::answerBox();
        QString offered = QStringLiteral("(no logon)");
        bool boxBeforeLogon = false;
        ui::whenModal(
            [&, this](QWidget* dialog) {
                // Noted while the logon is up. Once open has returned, both have been shown and
                // their order could no longer be told.
                boxBeforeLogon = box->shown;
                offered = readLogonServer(dialog);
                dialog->findChild<QLineEdit*>(QStringLiteral("sle_server"))
                    ->setText(QStringLiteral("sqlite:") + path(QStringLiteral("shop.db")));
                typeCredentialsAndOk(dialog);
            },
            10000, isLogon);
        app.open(CommandLine::parse({ QStringLiteral("vantorin"), path(name) }));
        QVERIFY(box->shown);
        QVERIFY(boxBeforeLogon);
        // The three checks cover the box's text from start to end: the full path, the reason, and
        // what the program does next. The reason is compared without regard to case, so "Is a
        // directory" matches the row's "is a directory".
        QVERIFY2(box->text.startsWith(QStringLiteral("Cannot open %1: ").arg(path(name))), qPrintable(box->text));
        QVERIFY2(box->text.contains(reason, Qt::CaseInsensitive), qPrintable(box->text));
        QVERIFY(box->text.endsWith(QStringLiteral("The program starts without it.")));
        // Holds for gone.db too: a database that cannot be read is not offered as the server.
        QCOMPARE(offered, QString());
        QCOMPARE(m_ended->count(), 0);
        w_sqlpad* pad = activePad(app.frame());
        QVERIFY(pad);
        // No trace of the failed file may remain in the workspace, neither its name nor any text.
        QVERIFY(pad->is_file.isEmpty());
        QVERIFY(pad->mle_1->toPlainText().isEmpty());
        // Neither the box nor the logon may be left open.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        delete app.frame();
    }
};

// Supplies main with a QApplication, which the windows and dialogs need. The class is declared in
// a source file, so its moc output has to be included after it.
QTEST_MAIN(TestCommandLine)
#include "test_command_line.moc"
