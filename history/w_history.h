#pragma once
// The statement history of the SQL Workspace: the statements run, newest first, narrowed by the
// text typed in sle_search; Use (Enter, or a double-click) hands the chosen statement to the
// workspace that opened the window, through statementChosen, and closes the window. Searching
// reads the file on the history's own thread: typing never waits for it. A window of its
// workspace, not modal, closed with it.
#include "history/history_store.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

class w_history : public QDialog {
    Q_OBJECT
public:
    // How long typing pauses before the search runs, so that a fast typist starts one search.
    static constexpr int kSearchDelayMs = 150;
    enum Column { Time, Connection, Rows, Seconds, Outcome, Statement };

    // Searches store, the program's own when none is given.
    explicit w_history(QWidget* parent = nullptr, history::HistoryStore* store = nullptr);
    ~w_history() override;

    QLabel* st_search = nullptr;
    QLineEdit* sle_search = nullptr;
    QTreeWidget* lv_history = nullptr;
    // How many statements the search found, or that history is off, or why the file could not be read.
    QLabel* st_note = nullptr;
    QPushButton* cb_use = nullptr;
    QPushButton* cb_close = nullptr;

    // True while a search is under way (tests wait for its end).
    bool isSearching() const { return bool(m_search); }
    // The statement of the current row; empty when there is none.
    QString currentStatement() const;

signals:
    void statementChosen(const QString& statement);
    // Before statementChosen, when the statement ran with values of bind variables: those values,
    // as the history keeps them (HistoryEntry::binds).
    void bindsChosen(const QString& statement, const QString& binds);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildLayout();
    void startSearch();
    void showFound(const history::Found& found);
    void useCurrent();

    history::HistoryStore* m_store;
    QTimer m_searchDelay;
    std::shared_ptr<jobs::Ticket> m_search;  // the search under way; null when none
};
