// Completion in the statement editors, through the real windows on SQLite and PostgreSQL: keywords,
// tables, columns reached through the statement's aliases, quoted names, names read while the
// list shows "Loading...", and a completion beside another window's retrieval on the same
// connection, which neither waits for it nor ends it.
#include "common/frame_fixture.h"
#include "common/waiting.h"
#include "editor/completion_context.h"
#include "editor/sql_completer.h"
#include "platform/db/catalog_cache.h"
#include "script/w_script.h"
#include "shell/w_frame.h"
#include "sqlpad/w_sqlpad.h"

#include <QAction>
#include <QListView>
#include <QPlainTextEdit>
#include <QtTest>

namespace {
// The names are picked for the tests: "cu" and "big" each lead to one object, "Mixed Case" and
// "Odd Col" need quotes, and the columns of customers are not in alphabetical order, which shows
// that the list keeps the table's order.
const QString kSchema = QStringLiteral(
    "create table customers (id integer primary key, name varchar(40) not null, city text);"
    "create table orders (id integer primary key, customer_id integer references customers (id), total integer);"
    "create view big_orders as select * from orders where total > 100;"
    "create table \"Mixed Case\" (\"Odd Col\" integer, plain integer);"
    "insert into customers values (1, 'Ann', 'Oslo');");

// The editor's text with the cursor where '|' stands.
void typeInto(QPlainTextEdit* editor, const QString& marked)
{
    // The text must hold a '|'. Once it is removed, its index is the cursor's position: "select c|
    // from customers c" gives 8, just after the c.
    const qsizetype at = marked.indexOf(QLatin1Char('|'));
    // setPlainText() also empties the undo history, so a later undo can only take back what
    // happened after this point.
    editor->setPlainText(QString(marked).remove(at, 1));
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(at);
    editor->setTextCursor(cursor);
    editor->setFocus();
}

// The completer is a child object of its editor, so it is found without the window having to offer
// it. Null if the editor has none.
completion::SqlCompleter* completerOf(QPlainTextEdit* editor) { return editor->findChild<completion::SqlCompleter*>(); }

void pressCtrlSpace(QPlainTextEdit* editor) { QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier); }
}  // namespace

// Each test gets a new frame and an unfilled TestDatabase from init(). openEditor() fills the
// database, connects it as SQLCA and opens a window on it; typeInto() sets text and cursor,
// completed() waits for the list and choose() takes a row from it.
class TestCompletion : public QObject {
    Q_OBJECT
    ui::FrameFixture m_fx;
    // Made anew for each test, but created on a backend only by openEditor(). It has to outlive
    // the frame, whose windows work on its connection.
    std::unique_ptr<testdb::TestDatabase> m_db;

    // The browser reads names into the same cache the editors use, so left open it could take away
    // the "Loading..." state that tests look for. Triggering flips the action, hence the check
    // first.
    void hideBrowser()
    {
        QAction* toggle = m_fx.frame->findChild<QAction*>(QStringLiteral("m_objectbrowser"));
        if (toggle->isChecked())
            toggle->trigger();
    }

    // The editor of a new window of the kind named, on SQLCA connected to a fresh database.
    QPlainTextEdit* openEditor(const QString& backend, const QString& window)
    {
        hideBrowser();
        // Null when the database cannot be created or connected; callers then show m_db->error().
        if (!m_db->create(backend, kSchema) || !ui::connectSlotAsLogon(*m_db, QStringLiteral("SQLCA")))
            return nullptr;
        // The slot was connected by the test itself, so the change is announced here, before a
        // window opens on it.
        sqlca_slots::announceChange();
        return editorOf(window);
    }

    // Opens a window by class name, handing it the slot and user in a str_sqlca record. Both
    // w_sqlpad and w_script call their editor mle_1, so one helper serves the two. Null if no
    // sheet opened or it has no such editor.
    QPlainTextEdit* editorOf(const QString& window)
    {
        str_sqlca record;
        record.s_sqlca = QStringLiteral("SQLCA");
        record.s_uid = m_db->logon().user;
        QWidget* sheet = rt::openSheet(m_fx.frame->mdi_1, window, QVariant::fromValue(record));
        // Lets the events posted while opening run, so the editor is ready for text and keys.
        QCoreApplication::processEvents();
        return sheet ? sheet->findChild<QPlainTextEdit*>(QStringLiteral("mle_1")) : nullptr;
    }

    // The list for the word at the cursor, once every name it needs is read.
    static QStringList completed(QPlainTextEdit* editor)
    {
        // Ctrl+Space is pressed only when no list is shown; one already open is read as it stands.
        completion::SqlCompleter* completer = completerOf(editor);
        if (!completer->isShown())
            pressCtrlSpace(editor);
        // Running out of time only warns. The list is returned as it is then, and the caller's
        // comparison fails with its contents.
        if (!QTest::qWaitFor([&] { return !completer->isLoading(); }, 10000))
            qWarning("the names were not read");
        return completer->shownTexts();
    }

    // Chooses the row showing text, as a user does with the arrow keys and Enter.
    static bool choose(QPlainTextEdit* editor, const QString& text)
    {
        // False if no row shows the text, or if the list is still open after Enter.
        completion::SqlCompleter* completer = completerOf(editor);
        const QStringList shown = completer->shownTexts();
        const qsizetype row = shown.indexOf(text);
        if (row < 0)
            return false;
        // Only one of the two loops has work to do: from row 0 to row 2 the first does nothing and
        // the second presses Down twice. The keys go to the editor, where the focus stays while
        // the list is shown.
        while (completer->popup()->currentIndex().row() > row)
            QTest::keyClick(editor, Qt::Key_Up);
        while (completer->popup()->currentIndex().row() < row)
            QTest::keyClick(editor, Qt::Key_Down);
        QTest::keyClick(editor, Qt::Key_Return);
        return !completer->isShown();
    }

private slots:
    void init()
    {
        m_fx.start();
        m_db = std::make_unique<testdb::TestDatabase>();
    }
    void cleanup()
    {
        // What the test typed is nothing to keep: closing asks no question about it.
        for (QPlainTextEdit* editor : m_fx.frame->findChildren<QPlainTextEdit*>())
            editor->document()->setModified(false);
        // The frame goes first, with its windows and what they run on the connection; the database
        // is dropped after them.
        m_fx.stop();
        m_db.reset();
    }

    // Tests the parser alone, without a window or database. A table is written as schema.table
    // alias with missing parts left empty: ".customers c" has no schema, and ".customers " has
    // neither schema nor alias, hence the space at its end.
    void contextReadsAliasesAndQualifiers_data()
    {
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("qualifier");
        QTest::addColumn<QStringList>("tables");  // schema.table alias
        QTest::newRow("alias") << "select c.na| from customers c"
                               << "na" << QStringList { "c" } << QStringList { ".customers c" };
        // The word "on" after customers starts the join's condition and must not be taken for an
        // alias.
        QTest::newRow("as and a join") << "select o.| from s.orders as o join customers on true"
                                       << "" << QStringList { "o" } << QStringList { "s.orders o", ".customers " };
        QTest::newRow("a list") << "select | from a x, \"B b\" y where 1 = 1"
                                << "" << QStringList {} << QStringList { ".a x", ".B b y" };
        // The quote that is still open belongs to the word but not to its text. The unfinished
        // name also counts as a table of the FROM list.
        QTest::newRow("quoted, still open") << "select * from \"Mix|"
                                            << "Mix" << QStringList {} << QStringList { ".Mix " };
        // Only the statement between the two semicolons counts, so neither a nor c is in scope.
        QTest::newRow("the statement at the cursor") << "select 1 from a; select t.| from b t; select 2 from c"
                                                     << "" << QStringList { "t" } << QStringList { ".b t" };
        // The FROM words in the string and in both comments bring no table; only real_one, which
        // stands after the cursor, does.
        QTest::newRow("strings and comments skipped") << "select 'from x' -- from y\n, z.| from /* from w */ real_one z"
                                                      << "" << QStringList { "z" } << QStringList { ".real_one z" };
        // With nothing after the dot there is no table yet, so sales is only a qualifier.
        QTest::newRow("a schema before its table") << "select * from sales.|"
                                                   << "" << QStringList { "sales" } << QStringList {};
        QTest::newRow("update and insert") << "update t1 set a = t1.| where 1 = 1"
                                           << "" << QStringList { "t1" } << QStringList { ".t1 " };
    }
    void contextReadsAliasesAndQualifiers()
    {
        QFETCH(QString, marked);
        QFETCH(QString, typed);
        QFETCH(QStringList, qualifier);
        QFETCH(QStringList, tables);
        const qsizetype at = marked.indexOf(QLatin1Char('|'));
        const completion::Context context = completion::contextAt(QString(marked).remove(at, 1), at);
        QCOMPARE(context.typed, typed);
        // Holds because in each row the bar stands at the end of the word, with no letter after
        // it.
        QCOMPARE(context.wordEnd, at);
        QStringList qualifierRead;
        for (const completion::Name& name : context.qualifier)
            qualifierRead << name.text;
        QCOMPARE(qualifierRead, qualifier);
        QStringList tablesRead;
        for (const completion::TableInScope& table : context.tables)
            tablesRead << QStringLiteral("%1.%2 %3").arg(table.schema.text, table.table.text, table.alias.text);
        QCOMPARE(tablesRead, tables);
    }

    // Each case runs on each backend in both kinds of window. The text {schema} stands for a name
    // that is known only once the test has created its database.
    void keywordsTablesAndColumns_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("result");
        for (const QString& backend : testdb::backends()) {
            for (const char* window : { "w_sqlpad", "w_script" }) {
                // Fills the first two columns and returns the address of the row, which QtTest
                // keeps. Each use then adds the other three in the order declared above: marked,
                // choice, result.
                const auto row = [&](const char* name) {
                    return &(QTest::addRow("%s %s: %s", qPrintable(backend), window, name)
                        << backend << QString::fromLatin1(window));
                };
                *row("a keyword, in the case typed") << "sel|"
                                                     << "SELECT  \u2014 keyword"
                                                     << "select";
                *row("a table") << "select * from cu|"
                                << "customers  \u2014 table"
                                << "select * from customers";
                *row("a table of a schema") << "select * from {schema}.ord|"
                                            << "orders  \u2014 table"
                                            << "select * from {schema}.orders";
                *row("a view") << "select * from big|"
                               << "big_orders  \u2014 view"
                               << "select * from big_orders";
                *row("an aliased column") << "select c.ci| from customers c"
                                          << "city  \u2014 column"
                                          << "select c.city from customers c";
                *row("a column of the FROM list") << "select to| from orders"
                                                  << "total  \u2014 column"
                                                  << "select total from orders";
                *row("a quoted table") << "select * from Mi|"
                                       << "Mixed Case  \u2014 table"
                                       << "select * from \"Mixed Case\"";
                *row("a quoted column through its alias") << "select m.O| from \"Mixed Case\" m"
                                                          << "Odd Col  \u2014 column"
                                                          << "select m.\"Odd Col\" from \"Mixed Case\" m";
                *row("an open quote") << "select * from \"Mix|"
                                      << "Mixed Case  \u2014 table"
                                      << "select * from \"Mixed Case\"";
            }
        }
    }
    // Takes one completion from the typed text to the finished statement. The list shows a bare
    // name with its kind, while the editor gets what the statement needs: "sel" becomes "select"
    // in the case typed, and Mixed Case gets its quotes, without doubling one already typed.
    void keywordsTablesAndColumns()
    {
        QFETCH(QString, backend);
        QFETCH(QString, window);
        QFETCH(QString, marked);
        QFETCH(QString, choice);
        QFETCH(QString, result);
        VT_REQUIRE_BACKEND(backend);
        QPlainTextEdit* editor = openEditor(backend, window);
        QVERIFY2(editor, qPrintable(m_db->error()));
        // Asked for only now, because openEditor() has to create the database first. SQLite calls
        // its schema main.
        const QString schema = m_db->isPostgres() ? m_db->schema() : QStringLiteral("main");
        marked.replace(QLatin1String("{schema}"), schema);
        // Replaced in the expected text too, or the two would differ by the placeholder alone.
        result.replace(QLatin1String("{schema}"), schema);
        typeInto(editor, marked);
        const QStringList shown = completed(editor);
        QVERIFY2(shown.contains(choice), qPrintable(shown.join(QLatin1String(" | "))));
        QVERIFY(choose(editor, choice));
        QCOMPARE(editor->toPlainText(), result);
        // One step of undo takes the completion back.
        editor->undo();
        // Back to the text as typed: "sel" again, not an empty editor and not half a completion.
        QCOMPARE(editor->toPlainText(), QString(marked).remove(QLatin1Char('|')));
    }

    void aDotOpensTheListAndTypingNarrowsIt_data() { testdb::addBackendRows(); }
    // Follows one list from the dot to Escape, then opens it again to show that the names were
    // kept. The dot is typed as a key, as setting the text would not show that typing opens the
    // list.
    void aDotOpensTheListAndTypingNarrowsIt()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        QPlainTextEdit* editor = openEditor(backend, QStringLiteral("w_sqlpad"));
        QVERIFY2(editor, qPrintable(m_db->error()));
        completion::SqlCompleter* completer = completerOf(editor);
        typeInto(editor, QStringLiteral("select c| from customers c"));
        QTest::keyClicks(editor, QStringLiteral("."));
        // Shown at once, before anything is read: the names come later.
        QVERIFY(completer->isShown());
        QVERIFY(completer->isLoading());
        // value(0) gives an empty string for an empty list, so the comparison fails instead of
        // reading past its end.
        QCOMPARE(completer->shownTexts().value(0), QStringLiteral("Loading..."));
        QTRY_VERIFY_WITH_TIMEOUT(!completer->isLoading(), 10000);
        // In the table's own order, not the alphabet's, which would put city first.
        QCOMPARE(completer->shownTexts(),
            (QStringList { "id  \u2014 column", "name  \u2014 column", "city  \u2014 column" }));
        // A capital N still finds name: case does not count in the match, and the letter stays in
        // the text as typed.
        QTest::keyClicks(editor, QStringLiteral("N"));
        QCOMPARE(completer->shownTexts(), QStringList { "name  \u2014 column" });
        // Nothing starts with "Nx", so the list closes instead of staying open empty.
        QTest::keyClicks(editor, QStringLiteral("x"));
        QVERIFY(!completer->isShown());
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(completer->shownTexts(), QStringList { "name  \u2014 column" });
        // Escape only closes the list: the text keeps "c.N" and no name is put in.
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!completer->isShown());
        QCOMPARE(editor->toPlainText(), QStringLiteral("select c.N from customers c"));
        // The second time the names are known: nothing is read, nothing waits.
        typeInto(editor, QStringLiteral("select c| from customers c"));
        QTest::keyClicks(editor, QStringLiteral("."));
        QVERIFY(completer->isShown());
        QVERIFY(!completer->isLoading());
    }

    void namesTheBrowserReadAreNotReadAgain()
    {
        VT_REQUIRE_BACKEND(testdb::kSqlite);
        QPlainTextEdit* editor = openEditor(testdb::kSqlite, QStringLiteral("w_sqlpad"));
        QVERIFY2(editor, qPrintable(m_db->error()));
        QAction* toggle = m_fx.frame->findChild<QAction*>(QStringLiteral("m_objectbrowser"));
        // openEditor() hid the browser, so this trigger shows it.
        toggle->trigger();
        // The cache belongs to the connection, not to a window, which is how the browser's names
        // reach the editor.
        db::CatalogCache& cache = db::CatalogCache::of(*sqlca_slots::byName(QStringLiteral("SQLCA")));
        // The browser opens the default schema by itself; what it read is what the editor offers.
        QTRY_VERIFY_WITH_TIMEOUT(cache.schemas() && cache.objects(QStringLiteral("main")) && !cache.isLoading(), 10000);
        typeInto(editor, QStringLiteral("select * from big|"));
        pressCtrlSpace(editor);
        // Checked straight after the key, with no wait between: had the editor started a read of
        // its own, it would show as loading here.
        QVERIFY(!completerOf(editor)->isLoading());
        QCOMPARE(completerOf(editor)->shownTexts(), QStringList { "big_orders  \u2014 view" });
    }

    // PostgreSQL only, because pg_sleep() is what makes the rows come slowly. Both windows are on
    // SQLCA, so the completion needs the very connection that the retrieval holds.
    void aCompletionBesideAnotherWindowsRetrieval()
    {
        VT_REQUIRE_BACKEND(testdb::kPostgres);
        QPlainTextEdit* editor = openEditor(testdb::kPostgres, QStringLiteral("w_script"));
        QVERIFY2(editor, qPrintable(m_db->error()));
        // Another window on the same connection retrieves rows that come slowly.
        w_sqlpad* pad = workspace::open(m_fx.frame->mdi_1, QStringLiteral("SQLCA"));
        // 1500 rows at 2 ms each take at least 3 seconds, which leaves time to open the list and
        // type while rows still arrive.
        pad->mle_1->setPlainText(QStringLiteral("select n, pg_sleep(0.002) from generate_series(1, 1500) n"));
        QTest::mouseClick(pad->cb_retrieve, Qt::LeftButton);
        db::Connection* slot = sqlca_slots::byName(QStringLiteral("SQLCA"));
        // Waits until rows have come in, so the completion is asked for in the middle of the
        // retrieval and not before it.
        QTRY_VERIFY_WITH_TIMEOUT(slot->wouldEndRetrieval() && pad->dw_1->rowCount() > 0, 10000);

        completion::SqlCompleter* completer = completerOf(editor);
        typeInto(editor, QStringLiteral("select * from cu|"));
        pressCtrlSpace(editor);
        // The list answers at once; its names wait for the retrieval, which goes on undisturbed.
        QVERIFY(completer->isShown());
        QVERIFY(completer->isLoading());
        // Typing goes on while the names are awaited: the letter reaches the text, and the list
        // neither closes nor stops waiting.
        QTest::keyClicks(editor, QStringLiteral("s"));
        QVERIFY(completer->isLoading());
        QCOMPARE(editor->toPlainText(), QStringLiteral("select * from cus"));
        QVERIFY(pad->dw_1->isRetrieving());
        workspace::waitForRetrieval(pad);
        // All 1500 rows arrived, so the completion did not cut the retrieval short; the connection
        // must show no error either.
        QCOMPARE(pad->dw_1->rowCount(), 1500);
        QVERIFY2(slot->lastError().ok(), qPrintable(slot->lastError().message));
        QTRY_VERIFY_WITH_TIMEOUT(!completer->isLoading(), 10000);
        // The list is narrowed by "cus", including the letter typed while it was still loading.
        QCOMPARE(completer->shownTexts(), QStringList { "customers  \u2014 table" });
    }
};

QTEST_MAIN(TestCompletion)
#include "test_completion.moc"
