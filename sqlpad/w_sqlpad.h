#pragma once
// The SQL Workspace: the user's own SELECT statement, run on the sheet's slot, with its rows in an
// editable grid, the row count and the seconds the fetch took.
#include "platform/db/bind_values.h"
#include "sheets/data_sheet.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

class QCheckBox;
class FindReplaceBar;
class StatementFile;
class w_history;
class w_plan;

class w_sqlpad : public DataSheet {
    Q_OBJECT
public:
    explicit w_sqlpad(QWidget* parent = nullptr);

    QLabel* st_3 = nullptr;
    QPushButton* cb_1 = nullptr;
    QPlainTextEdit* mle_1 = nullptr;
    QLabel* st_time = nullptr;
    // The statement's own file: opened from and saved to a .sql file (the frame's Save saves rows).
    QPushButton* cb_open = nullptr;
    QPushButton* cb_savesql = nullptr;
    QString is_file;  // the file the statement came from or went to; empty for none
    // The statements run before, from every workspace (see history/): History... searches them.
    QPushButton* cb_history = nullptr;
    QPushButton* cb_script = nullptr;  // the statement into a new SQL Script
    QPointer<w_history> iw_history;  // while open
    // Explain (Ctrl+E): the statement's plan, read as a retrieval reads; Analyze runs it to measure.
    QPushButton* cb_explain = nullptr;
    QCheckBox* cbx_analyze = nullptr;
    QPointer<w_plan> iw_plan;  // once a plan was shown
    // What the server said during the last retrieval (PostgreSQL's notices), shown once it says any.
    QPlainTextEdit* mle_output = nullptr;

    Q_INVOKABLE void ue_retrieve() override;
    Q_INVOKABLE void ue_explain();
    Q_INVOKABLE void ue_print();
    // File > Print Preview...: the same printout, shown first.
    Q_INVOKABLE void ue_printpreview();
    Q_INVOKABLE void ue_initialize();
    Q_INVOKABLE void ue_saveas();
    // File > Open > SQL Workspace while this one is active: a new workspace on this one's connection.
    Q_INVOKABLE void ue_sqlpad();
    // File > Open > SQL Script, or To Script: a SQL Script on this one's connection, holding its
    // statement, to change data with.
    Q_INVOKABLE void ue_script();
    // A name from the object browser, at the editor's cursor, undoable as typing is.
    Q_INVOKABLE void insertText(const QString& text);

    // Open...: a .sql file into the editor, once an edited statement is saved or given up (the
    // reading goes on after the return for a large file).
    void openStatementFile();
    // The same for a file named by the opener (the command line's), without the dialog.
    Q_INVOKABLE void openStatement(const QString& path);
    // Save Statement...: to its file, or to one chosen first; false when not saved.
    bool saveStatementFile(bool chooseAnother = false);
    // History...: the workspace's history window, opened or brought to the front.
    void openHistory();
    // Replaces the statement as an edit of the text: Ctrl+Z brings the one before back.
    void useStatement(const QString& sql);

protected:
    // An edited statement of a file, or a typed one neither run nor in a file, is saved or given
    // up first.
    void closeEvent(QCloseEvent* event) override;
    // Closing ends a retrieval as Stop does, and the history says it was stopped.
    void sheetClosing() override { ib_stop = true; }

private:
    // An edited statement asks "Save it to a file first?": true once it is saved or given up.
    bool settleEditedStatement();
    // A statement typed and neither run nor saved asks "Save it to a file?" before it is dropped:
    // true once it is saved or given up, or there is nothing to lose.
    bool settleTypedStatement();
    // Asks question with Save, Discard and Cancel: true once the statement is saved or given up.
    bool offerToSaveStatement(const QString& question);
    void showFileInTitle();
    void buildControls();
    void buildLayout();
    // After a statement the database refused: the editor's cursor where the error lies.
    // What Retrieve runs: the whole text, or, when it holds several statements, the one at the
    // editor's cursor; begin is where it stands in the editor.
    struct StatementToRun {
        QString text;
        qsizetype begin = 0;
    };
    StatementToRun statementToRun() const;
    void showErrorPosition(const StatementToRun& ran);
    // Asks the values of the bind variables sql names (none asked when it names none): false when
    // the user cancelled, or the workspace closed meanwhile.
    bool askBindValues(const QString& sql, std::vector<db::BindValue>& values);
    void showElapsed(qint64 milliseconds);

    // The statement as last run, given by the opener or taken from the history: closing with it
    // loses nothing.
    QString m_statementKept;
    StatementFile* m_statementFile = nullptr;  // reads and writes is_file
    FindReplaceBar* m_findBar = nullptr;  // under the editor, while finding
};
