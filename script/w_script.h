#pragma once
// The SQL Script: statements that change data, run one at a time on the sheet's slot in a
// transaction this window owns, which only the user ends (Commit, Roll Back, or answering as the
// window closes). A SELECT among them shows its rows in a result tab of its own; every statement run
// leaves a line in the log, which nothing clears.
#include "platform/db/script_split.h"
#include "platform/db/transaction.h"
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

    // The log's columns.
    enum LogColumn { Line, Statement, Rows, Seconds, Outcome, Message };

    QPlainTextEdit* mle_1 = nullptr;
    QPushButton* cb_open = nullptr;
    QPushButton* cb_savesql = nullptr;
    QPushButton* cb_history = nullptr;
    QTreeWidget* lv_log = nullptr;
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
    // The log as text, a line per statement, tab between fields.
    QString logText() const;

protected:
    db::Transaction* ownedTransaction() override { return &m_transaction; }
    QString pendingWords() const override;
    void sheetClosing() override;
    void stopClicked() override;

private:
    struct Step {
        db::ScriptStatement statement;
        qsizetype offset = 0;  // where the text run begins in the editor
    };
    void buildControls();
    void buildLayout();
    db::Connection* slot() const;
    void runSteps(qsizetype offset, std::vector<db::ScriptStatement> statements);
    void runNext();
    // Whether the guard lets step run: asks for UPDATE or DELETE without WHERE, DROP, TRUNCATE.
    bool guardAllows(const Step& step);
    // Whether the user lets a statement run that the database commits the pending changes for
    // (Oracle's DDL): asks when this window's transaction holds any, with Run and Stop.
    bool implicitCommitAllowed(const Step& step);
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
    // The log line and the history entry of a step; the log line is added to lines when given, else
    // to the log at once.
    void noteStep(const Step& step, const QString& outcome, long rows, const QString& message, bool failed,
        double seconds, QList<QTreeWidgetItem*>* lines = nullptr);
    // The editor's line the statement begins on.
    int lineOf(const Step& step) const;
    void stopAtError(const Step& step, qsizetype position);
    void finishRun(const QString& note = {});
    void connectionLost(const Step& step, const db::Error& e);
    void addLogLine(const QString& line, const QString& statement, const QString& rows, const QString& outcome,
        const QString& message);
    QTreeWidgetItem* logLine(const QString& line, const QString& statement, const QString& rows, const QString& seconds,
        const QString& outcome, const QString& message) const;
    void endTransaction(bool commit);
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
    qint64 m_stepStarted = 0;  // ms since epoch
    QElapsedTimer m_stepClock;
    int m_pendingStatements = 0;
    qint64 m_pendingRows = 0;
    QDateTime m_pendingSince;
    int m_resultCount = 0;
};
