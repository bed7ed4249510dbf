#pragma once
// The SQL Script: statements that change data, run one at a time on the sheet's slot in a
// transaction this window owns, which only the user ends (Commit, Roll Back, or answering as the
// window closes). A SELECT among them shows its rows in a result tab of its own; every statement run
// leaves a line in the log, which nothing clears.
#include "platform/db/script_split.h"
#include "platform/db/server_message.h"
#include "platform/db/transaction.h"
#include "script/sqlplus_commands.h"
#include "sheets/data_sheet.h"

#include <QCheckBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <map>
#include <optional>
#include <vector>

class FindReplaceBar;
class StatementFile;
class w_history;
namespace db {
class Connection;
struct Error;
}  // namespace db

class w_script : public DataSheet {
    Q_OBJECT
public:
    explicit w_script(QWidget* parent = nullptr);
    ~w_script() override;

    // The log's columns.
    enum LogColumn { Line, Statement, Rows, Seconds, Outcome, Message };
    // The output pane's columns: the script's line, the server's word (NOTICE, OUTPUT, ERROR), the text.
    enum OutputColumn { OutputLine, OutputKind, OutputText };
    // An output line's place in the script (a position in mle_1), where a double click puts the cursor.
    static constexpr int kScriptPosition = Qt::UserRole;

    QPlainTextEdit* mle_1 = nullptr;
    QPushButton* cb_open = nullptr;
    QPushButton* cb_savesql = nullptr;
    QPushButton* cb_history = nullptr;
    QTreeWidget* lv_log = nullptr;
    // What the server said while the script ran (notices, DBMS_OUTPUT, compile errors), as it came.
    QTreeWidget* lv_output = nullptr;
    QLabel* st_output = nullptr;
    QPushButton* cb_copylog = nullptr;
    QPushButton* cb_savelog = nullptr;
    QTabWidget* tab_results = nullptr;
    QPushButton* cb_runstatement = nullptr;  // cb_retrieve runs the script (F5)
    QPushButton* cb_commit = nullptr;
    QPushButton* cb_rollback = nullptr;
    QCheckBox* cbx_continue = nullptr;
    QCheckBox* cbx_autocommit = nullptr;
    QLabel* st_pending = nullptr;
    QString is_file;
    QPointer<w_history> iw_history;

    // Run Script: the selection when there is one, else the whole text.
    Q_INVOKABLE void ue_retrieve() override;
    Q_INVOKABLE void ue_initialize();
    // File > Open > SQL Script while this one is active: a new, empty script on its connection.
    Q_INVOKABLE void ue_script();
    // Run Statement: the statement at the cursor.
    void runStatementAtCursor();
    void commitClicked();
    void rollbackClicked();
    bool isRunning() const { return m_running; }
    // What this window ran in the open transaction.
    int pendingStatements() const { return m_pendingStatements; }
    qint64 pendingRows() const { return m_pendingRows; }
    // The log as text, a line per statement, tab between fields; the server's output of a statement
    // follows its line, each output line with its kind in the Outcome field.
    QString logText() const;
    // The output pane as text, a line each: line, kind and text, tab between.
    QString outputText() const;

protected:
    db::Transaction* ownedTransaction() override { return &m_transaction; }
    QString pendingWords() const override;
    void sheetClosing() override;
    void stopClicked() override;

private:
    struct Step {
        db::ScriptStatement statement;
        qsizetype offset = 0;  // where the text run begins in the editor
        std::vector<db::BindValue> binds;  // the values its bind variables were given
        std::optional<sqlplus::Command> command;  // a command line the window reads itself
        QString note;  // what the log adds to the statement's message (the values substituted)
    };
    void buildControls();
    void buildLayout();
    db::Connection* slot() const;
    // The text's statements and commands, run in order; nothing runs when a command is refused.
    void runText(qsizetype offset, const QString& text);
    void runSteps(
        qsizetype offset, std::vector<db::ScriptStatement> statements, std::vector<sqlplus::Command> commands = {});
    void runNext();
    // Asks the values of step's bind variables, when it names any: false when the user cancelled.
    bool askBindValues(Step& step);
    // Whether statement names bind variables: it runs alone, after its values are asked, never in a
    // slice of plain changes.
    bool namesBinds(const QString& statement) const;
    // A command line: true when done at once, false when it answers later (it then goes on itself).
    bool runCommand(const Step& step);
    void commandDone(const Step& step, const QString& outcome, const QString& message);
    // &name and &&name of the step at m_next replaced, the user asked for what is not defined yet:
    // false when the user gave no value.
    bool substituteNext();
    // Whether the step at index runs in the slice of plain changes of the one before it.
    bool batchable(size_t index) const;
    bool continuesPastErrors() const;
    // What the server said: in the output pane at once, and under its statement's log line once it ends.
    void serverSaid(const db::ServerMessage& message);
    // A mark in the output pane for an error at position in step's text (-1: the statement's beginning).
    void markError(const Step& step, const QString& kind, const QString& text, int line, int column);
    void outputLine(const QString& line, const QString& kind, const QString& text, int position);
    // Where a step's output waits for its log line.
    static qsizetype keyOf(const Step& step) { return step.offset + step.statement.begin; }
    void goToOutput(QTreeWidgetItem* item);
    void showOutputKind();
    // Whether the guard lets step run: asks for UPDATE or DELETE without WHERE, DROP, TRUNCATE.
    // The question says commits too when that is not empty, and the answer stands for both: once
    // it was put, m_askedBeforeRun names the step.
    bool guardAllows(const Step& step, const QString& commits);
    // On a Production connection each statement that changes data or schema asks before it runs
    // (once, with the guard's question when that asked already). False: stop there.
    bool productionAllows(const Step& step);
    bool askToRun(const Step& step, const QString& why);
    // Whether the statement asks before it runs, so that no slice of changes carries it unasked.
    bool asksBeforeRunning(const QString& statement) const;
    // The sentence saying that running step commits the changes this window's transaction holds
    // (Oracle's DDL); empty when it commits none.
    QString implicitCommitWords(const Step& step) const;
    // Whether the user lets such a statement run: asks, with Run and Stop, when commits is not empty.
    bool implicitCommitAllowed(const Step& step, const QString& commits);
    // The connection as the title names it: USER @ database.
    QString connectionName() const;
    void runSelect(const Step& step);
    // The window's transaction, begun when none is open: false, the refusal told as step's outcome,
    // when the connection refuses it.
    bool holdTransaction(const Step& step);
    void runChange(const Step& step);
    // The steps from m_next on that change data and return no rows, up to a slice of them, run in
    // one call: the worker goes from one to the next without waiting for the window, which takes
    // their ends together.
    void runChanges();
    void changesEnded(size_t first, const db::Error& e, const std::vector<db::Transaction::Ran>& ran);
    void afterChange(const Step& step, const db::Error& e, qint64 affected);
    // The statement that succeeded ended the transaction on the server (Oracle's DDL commits, as
    // COMMIT and ROLLBACK sent as statements do): the window's handle is closed with it, and
    // nothing it counted is pending any more.
    void transactionEndedBy(const Step& step, qint64 affected);
    // One statement ended: its log line, its history entry, then the next one or the end.
    void stepEnded(const Step& step, const QString& outcome, long rows, const QString& message, bool failed);
    // The log line and the history entry of a step.
    // A statement's log line, the server's output under it.
    QTreeWidgetItem* stepLine(
        const Step& step, const QString& outcome, long rows, const QString& message, double seconds);
    void noteStep(
        const Step& step, const QString& outcome, long rows, const QString& message, bool failed, double seconds);
    // The editor's line the statement begins on.
    int lineOf(const Step& step) const;
    void stopAtError(const Step& step, qsizetype position);
    void finishRun(const QString& note = {});
    void connectionLost(const Step& step, const db::Error& e);
    void addLogLine(const QString& line, const QString& statement, const QString& rows, const QString& outcome,
        const QString& message);
    QTreeWidgetItem* logLine(const QString& line, const QString& statement, const QString& rows, const QString& seconds,
        const QString& outcome, const QString& message) const;
    // Puts the lines a run of changes left for later into the log: laying the log out again costs
    // more the longer it is, so a long run shows its lines a few times a second, not at every slice.
    void showLoggedLines();
    void endTransaction(bool commit);
    void forgetCountsUnlessPending();
    void showPending();
    void updateButtons();
    void openStatementFile();
    bool saveStatementFile();
    void saveLog();
    void openHistory();

    db::Transaction m_transaction;
    StatementFile* m_statementFile = nullptr;
    FindReplaceBar* m_findBar = nullptr;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_runAllRemaining = false;
    // The step whose question was asked already, so that one statement asks once.
    size_t m_askedBeforeRun = size_t(-1);
    qint64 m_stepStarted = 0;  // ms since epoch
    QElapsedTimer m_stepClock;
    QList<QTreeWidgetItem*> m_linesToShow;
    QElapsedTimer m_linesShown;  // since the log last took the lines waiting
    int m_pendingStatements = 0;
    qint64 m_pendingRows = 0;
    QDateTime m_pendingSince;
    int m_resultCount = 0;
    // SQL*Plus's settings: substitution on, names defined for the window (DEFINE, &&name) and for
    // the run (&name); WHENEVER SQLERROR for the run, over cbx_continue.
    bool m_defineOn = true;
    std::map<QString, QString> m_defines;
    std::map<QString, QString> m_runDefines;
    std::optional<bool> m_whenever;
    sqlplus::Command::Exit m_exitMode = sqlplus::Command::Exit::Stay;
    // DBMS_OUTPUT: wanted on, and enabled for this logon's session (its serial; 0: not yet).
    bool m_serverOutput = true;
    quint64 m_outputEnabledFor = 0;
    std::map<qsizetype, std::vector<db::ServerMessage>> m_output;
};
