#pragma once
// Completion in a statement editor: the connection's keywords and functions, its schemas, tables
// and views, and the columns of the tables the statement names, reached through its aliases
// ("select c.| from customer c"). The list opens by itself after a '.' and on Ctrl+Space,
// narrows as one types, and puts the chosen name in as the object browser's insert writes it
// (quoted where the database needs it). Names come from the connection's catalog cache; what is
// not in it yet is read on the connection's worker (catalog_cache.h) while the list shows
// "Loading...", and fills in when it arrives: typing never waits for the database.
// Attached to an editor it owns nothing of it but its own list, a child of the editor's window.
#include <QObject>
#include <QPointer>
#include <functional>

class QListView;
class QPlainTextEdit;

namespace db {
class Connection;
}

namespace completion {

class CandidateModel;
struct Context;

class SqlCompleter : public QObject {
    Q_OBJECT
public:
    // connection names the editor's connection each time it is asked (nullptr: none open).
    SqlCompleter(QPlainTextEdit* editor, std::function<db::Connection*()> connection);
    ~SqlCompleter() override;

    // Shows the list for the word at the cursor, as Ctrl+Space does.
    void complete();
    bool isShown() const;
    QListView* popup() const;
    // The rows the list shows now ("customers  \u2014 table"), "Loading..." included while names
    // are being read.
    QStringList shownTexts() const;
    // Whether names the list needs are still being read.
    bool isLoading() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void hide();
    void accept();
    void move(int rows);
    void place();
    void ensurePopup();
    void followCache(db::Connection* connection);

    QPlainTextEdit* m_editor;
    std::function<db::Connection*()> m_connection;
    QPointer<QListView> m_popup;
    CandidateModel* m_model = nullptr;
    qsizetype m_wordBegin = -1;
    bool m_openAfterEdit = false;
    bool m_inserting = false;
    QPointer<QObject> m_followed;  // the catalog cache whose arrivals refresh the list
};

}  // namespace completion
