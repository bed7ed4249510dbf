#include "script/w_script.h"

#include "connect/connection_slots.h"
#include "connect/sheet_logon.h"
#include "editor/editor_keys.h"
#include "editor/find_replace.h"
#include "editor/line_numbers.h"
#include "editor/sql_highlighter.h"
#include "editor/statement_file.h"
#include "editor/statement_file_dialog.h"
#include "editor/statement_history.h"
#include "history/w_history.h"
#include "platform/db/connection.h"
#include "platform/db/statement_guard.h"
#include "platform/grid/data_window.h"
#include "platform/runtime/runtime.h"
#include "sheets/query_grid.h"
#include "sheets/sheet_controls.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiArea>
#include <QShortcut>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

VT_REGISTER_WINDOW(w_script);

using sheet_controls::makeButton;
using sheet_controls::makeText;

namespace {
const QString kLostState = QStringLiteral("08006");
const QString kCancelledState = QStringLiteral("57014");
// Plain changes run in one call at most: enough that the worker seldom waits for the window, few
// enough that their log lines go in between two inputs.
constexpr size_t kChangesPerCall = 200;

// The statement as the log names it: its first words, on one line.
QString firstWords(const QString& text)
{
    const QString simple = text.simplified();
    constexpr qsizetype kShown = 60;
    return simple.size() <= kShown ? simple : simple.left(kShown) + QStringLiteral("...");
}

// A DDL statement as a sentence names it: its verb and the kind of object, upper case ("CREATE
// INDEX", "CREATE OR REPLACE PACKAGE BODY"); the verb alone when no kind comes among the first words.
QString ddlWords(const QString& text)
{
    static const QStringList kKinds { QStringLiteral("TABLE"), QStringLiteral("INDEX"), QStringLiteral("VIEW"),
        QStringLiteral("SEQUENCE"), QStringLiteral("SYNONYM"), QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"),
        QStringLiteral("PACKAGE"), QStringLiteral("TRIGGER"), QStringLiteral("TYPE"), QStringLiteral("USER"),
        QStringLiteral("ROLE"), QStringLiteral("PROFILE"), QStringLiteral("TABLESPACE"), QStringLiteral("DIRECTORY"),
        QStringLiteral("DATABASE"), QStringLiteral("CLUSTER"), QStringLiteral("CONTEXT"), QStringLiteral("LIBRARY"),
        QStringLiteral("DIMENSION"), QStringLiteral("OUTLINE"), QStringLiteral("EDITION"), QStringLiteral("SCHEMA"),
        QStringLiteral("OPERATOR"), QStringLiteral("INDEXTYPE"), QStringLiteral("JAVA") };
    static const QStringList kKindEnds { QStringLiteral("BODY"), QStringLiteral("LINK"), QStringLiteral("LOG") };
    constexpr int kScanned = 6;
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && words.size() < kScanned) {
        if (text[i].isSpace()) {
            ++i;
        } else if (text.mid(i, 2) == QLatin1String("--")) {
            i = text.indexOf(QLatin1Char('\n'), i);
            i = i < 0 ? n : i;
        } else if (text.mid(i, 2) == QLatin1String("/*")) {
            i = text.indexOf(QLatin1String("*/"), i + 2);
            i = i < 0 ? n : i + 2;
        } else if (text[i].isLetter()) {
            const qsizetype begin = i;
            while (i < n && (text[i].isLetterOrNumber() || text[i] == QLatin1Char('_')))
                ++i;
            words << text.mid(begin, i - begin).toUpper();
        } else {
            break;
        }
    }
    for (qsizetype k = 1; k < words.size(); ++k) {
        if (!kKinds.contains(words[k]))
            continue;
        const bool kindEnds = k + 1 < words.size() && kKindEnds.contains(words[k + 1]);
        return words.mid(0, k + (kindEnds ? 2 : 1)).join(QLatin1Char(' '));
    }
    return words.value(0);
}

QString secondsSince(qint64 startedMs)
{
    return QString::number(double(QDateTime::currentMSecsSinceEpoch() - startedMs) / 1000.0, 'f', 3);
}

void connectGridToSheet(grid::DataWindow* dw, DataSheet* sheet)
{
    dw->setRetrieveStartHandler([] { rt::setPointer(rt::Pointer::Busy); });
    dw->setRetrieveRowHandler([sheet](long row) { return sheet->perRowRule(row); });
    dw->setRetrieveEndHandler([](long) { rt::setPointer(rt::Pointer::Normal); });
}
}  // namespace

w_script::w_script(QWidget* parent)
    : DataSheet(parent)
{
    setObjectName(QStringLiteral("w_script"));
    setWindowTitle(tr("SQL Script"));
    sheet_controls::useBoldFont(this);
    buildControls();
    buildLayout();
    istr_sqlca = rt::message().takeOrEmpty<str_sqlca>();
    if (istr_sqlca.s_sqlca.isEmpty())
        istr_sqlca.s_sqlca = QStringLiteral("SQLCA");
    rt::post(this, "ue_initialize");
}

void w_script::buildControls()
{
    // A script's lines are what its log and the database's errors name.
    mle_1 = new LineNumberedEditor(this);
    mle_1->setObjectName(QStringLiteral("mle_1"));
    mle_1->setLineWrapMode(QPlainTextEdit::NoWrap);
    mle_1->setTabChangesFocus(true);
    mle_1->setAccessibleName(tr("Script"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(font().pointSizeF());
    mle_1->setFont(fixed);
    m_statementFile = new StatementFile(mle_1, new SqlHighlighter(mle_1->document(), mle_1->palette()), this);
    new EditorKeys(mle_1);
    m_findBar = new FindReplaceBar(mle_1, this);
    cb_open = makeButton(this, "cb_open", tr("&Open..."));
    cb_open->setToolTip(tr("Open a script from a .sql file"));
    cb_savesql = makeButton(this, "cb_savesql", tr("Sa&ve Script..."));
    cb_savesql->setToolTip(tr("Save the script to a .sql file"));
    // Alt+H is the frame's Help, Alt+E its Edit menu.
    cb_history = makeButton(this, "cb_history", tr("H&istory..."));
    cb_history->setToolTip(tr("Find a statement run before and use it again"));

    lv_log = new QTreeWidget(this);
    lv_log->setObjectName(QStringLiteral("lv_log"));
    lv_log->setAccessibleName(tr("Statement log"));
    lv_log->setRootIsDecorated(false);
    lv_log->setUniformRowHeights(true);
    lv_log->setHeaderLabels({ tr("Line"), tr("Statement"), tr("Rows"), tr("Seconds"), tr("Outcome"), tr("Message") });
    lv_log->header()->setStretchLastSection(true);
    for (const auto& [column, width] :
        { std::pair { Line, 50 }, { Statement, 320 }, { Rows, 60 }, { Seconds, 70 }, { Outcome, 110 } })
        lv_log->setColumnWidth(column, width);
    cb_copylog = makeButton(this, "cb_copylog", tr("Cop&y Log"));
    cb_savelog = makeButton(this, "cb_savelog", tr("Save &Log..."));

    tab_results = new QTabWidget(this);
    tab_results->setObjectName(QStringLiteral("tab_results"));
    dw_1 = sheet_controls::makeGrid(tab_results, "dw_1", tr("Result 1"));
    tab_results->addTab(dw_1, tr("Result"));

    // What DataSheet counts a retrieval with; the log says the rest.
    st_preview = makeText(this, "st_preview", tr("First"));
    st_preview->hide();
    st_retrieved = makeText(this, "st_retrieved");
    st_retrieved->setAccessibleDescription(tr("Rows retrieved"));
    st_1 = makeText(this, "st_1", query_grid::kRowsRetrieved);
    st_result = makeText(this, "st_result");
    st_result->hide();
    st_pending = makeText(this, "st_pending");
    // A red that reads on the light themes' ground and on the dark one's.
    st_pending->setStyleSheet(QStringLiteral("color: #d64541"));

    cb_runstatement = makeButton(this, "cb_runstatement", tr("Run S&tatement"));
    cb_runstatement->setToolTip(tr("Run the statement at the cursor (Ctrl+Enter or Ctrl+R)"));
    cb_retrieve = makeButton(this, "cb_retrieve", tr("&Run Script"));
    cb_retrieve->setToolTip(tr("Run the selection, or the whole script (F5)"));
    cb_stop = makeButton(this, "cb_stop", tr("&Stop"));
    cb_commit = makeButton(this, "cb_commit", tr("Co&mmit"));
    cb_rollback = makeButton(this, "cb_rollback", tr("Roll &Back"));
    cb_close = makeButton(this, "cb_close", tr("&Close"));
    cbx_continue = new QCheckBox(tr("Co&ntinue past errors"), this);
    cbx_continue->setObjectName(QStringLiteral("cbx_continue"));
    cbx_autocommit = new QCheckBox(tr("&Auto-commit"), this);
    cbx_autocommit->setObjectName(QStringLiteral("cbx_autocommit"));
    cbx_autocommit->setToolTip(tr("Commit after each statement that succeeds"));

    connect(cb_open, &QPushButton::clicked, this, &w_script::openStatementFile);
    connect(m_statementFile, &StatementFile::opened, this, [this](const QString& path) {
        is_file = path;
        mle_1->setFocus();
    });
    connect(m_statementFile, &StatementFile::openingChanged, this, [this](bool) { updateButtons(); });
    connect(cb_savesql, &QPushButton::clicked, this, [this] { (void)saveStatementFile(); });
    connect(cb_history, &QPushButton::clicked, this, &w_script::openHistory);
    connect(cb_copylog, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(logText()); });
    connect(cb_savelog, &QPushButton::clicked, this, &w_script::saveLog);
    wire();
    connect(cb_runstatement, &QPushButton::clicked, this, &w_script::runStatementAtCursor);
    connect(cb_commit, &QPushButton::clicked, this, &w_script::commitClicked);
    connect(cb_rollback, &QPushButton::clicked, this, &w_script::rollbackClicked);
    connect(cb_close, &QPushButton::clicked, this, [this] { rt::closeSheet(this); });

    for (const auto key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_R }) {
        auto* run = new QShortcut(QKeySequence(Qt::CTRL | key), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(run, &QShortcut::activated, cb_runstatement, &QPushButton::click);
    }
    auto* runAll = new QShortcut(QKeySequence(Qt::Key_F5), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(runAll, &QShortcut::activated, cb_retrieve, &QPushButton::click);
    updateButtons();
}

void w_script::buildLayout()
{
    auto* editorHeader = new QHBoxLayout;
    editorHeader->addStretch();
    editorHeader->addWidget(cb_open);
    editorHeader->addWidget(cb_savesql);
    editorHeader->addWidget(cb_history);
    auto* editorPart = new QWidget(this);
    auto* editorLayout = new QVBoxLayout(editorPart);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->addLayout(editorHeader);
    editorLayout->addWidget(mle_1);
    editorLayout->addWidget(m_findBar);

    auto* logPart = new QWidget(this);
    auto* logLayout = new QVBoxLayout(logPart);
    logLayout->setContentsMargins(0, 0, 0, 0);
    auto* logButtons = new QHBoxLayout;
    logButtons->addStretch();
    logButtons->addWidget(cb_copylog);
    logButtons->addWidget(cb_savelog);
    logLayout->addWidget(lv_log);
    logLayout->addLayout(logButtons);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(editorPart);
    split->addWidget(tab_results);
    split->addWidget(logPart);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 3);
    split->setStretchFactor(2, 2);

    auto* status = new QHBoxLayout;
    status->addWidget(st_pending);
    status->addStretch();
    status->addWidget(st_preview);
    status->addWidget(st_retrieved);
    status->addWidget(st_1);
    status->addWidget(st_result);
    st_1->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cbx_continue);
    buttons->addWidget(cbx_autocommit);
    buttons->addStretch();
    for (QPushButton* button : { cb_runstatement, cb_retrieve, cb_stop, cb_commit, cb_rollback, cb_close })
        buttons->addWidget(button);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(status);
    layout->addLayout(buttons);
    resize(900, 640);
}

void w_script::ue_initialize()
{
    if (!istr_sqlca.s_sql.isEmpty())
        mle_1->setPlainText(istr_sqlca.s_sql);
    // The pending count and the buttons follow the connection: a commit or a loss elsewhere shows.
    if (db::Connection* conn = slot())
        connect(conn->notifier(), &db::ConnectionNotifier::stateChanged, this, [this] {
            showPending();
            updateButtons();
        });
    mle_1->setFocus();
}

void w_script::ue_script()
{
    QMdiArea* area = rt::areaOf(this);
    if (!area)
        return;
    str_sqlca record = istr_sqlca;
    record.s_sql.clear();
    rt::openSheet(area, QStringLiteral("w_script"), logon()->isGone() ? QVariant() : QVariant::fromValue(record));
}

db::Connection* w_script::slot() const { return sqlca_slots::byName(istr_sqlca.s_sqlca); }

void w_script::ue_retrieve()
{
    db::Connection* conn = slot();
    if (!conn || logon()->refusedWhenGone() || m_running)
        return;
    QTextCursor cursor = mle_1->textCursor();
    const bool selection = cursor.hasSelection();
    const QString text = selection ? cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
                                   : mle_1->toPlainText();
    const qsizetype offset = selection ? cursor.selectionStart() : 0;
    runSteps(offset, conn->splitScript(text).statements);
}

void w_script::runStatementAtCursor()
{
    db::Connection* conn = slot();
    if (!conn || m_running || logon()->refusedWhenGone() || query_grid::refusedWhileBusy(dw_1, istr_sqlca.s_sqlca))
        return;
    const QString text = mle_1->toPlainText();
    const db::ScriptSplit split = conn->splitScript(text);
    const qsizetype at = split.statementAt(text, mle_1->textCursor().position());
    if (at < 0) {
        rt::setStatusText(tr("The cursor is in no statement."));
        return;
    }
    runSteps(0, { split.statements[size_t(at)] });
}

void w_script::runSteps(qsizetype offset, std::vector<db::ScriptStatement> statements)
{
    mle_1->setExtraSelections({});
    m_steps.clear();
    for (db::ScriptStatement& statement : statements)
        m_steps.push_back(Step { std::move(statement), offset });
    m_next = 0;
    m_stopRequested = false;
    m_runAllRemaining = false;
    ib_stop = false;
    if (m_steps.empty()) {
        rt::setStatusText(tr("There is no statement to run."));
        return;
    }
    m_running = true;
    updateButtons();
    runNext();
}

void w_script::runNext()
{
    if (m_stopRequested) {
        finishRun(tr("Stopped."));
        return;
    }
    if (m_next >= m_steps.size()) {
        finishRun();
        return;
    }
    const Step step = m_steps[m_next];
    const QPointer<w_script> alive(this);
    if (!guardAllows(step) || !implicitCommitAllowed(step)) {
        if (alive)
            finishRun(tr("Stopped before: %1").arg(firstWords(step.statement.text)));
        return;
    }
    if (!alive)
        return;
    db::Connection* conn = slot();
    if (!conn) {
        finishRun();
        return;
    }
    m_stepStarted = QDateTime::currentMSecsSinceEpoch();
    m_stepClock.start();
    rt::setStatusText(tr("Running line %1...").arg(lineOf(step)));
    // A change that by its grammar returns no rows is not described first: that would cost each
    // statement of a long script a round trip of its own.
    if (db::returnsNoRows(step.statement.text)) {
        if (cbx_autocommit->isChecked())
            runChange(step);
        else
            runChanges();
        return;
    }
    // What returns rows is the database's to say: described as returning rows, it goes to a result
    // tab and is read in the connection's read-only way; the rest changes data in the transaction.
    conn->describeAsync(this, step.statement.text, [this, step](const db::Error& e, const db::ResultDescription&) {
        if (m_stopRequested && !e.ok() && e.sqlstate == kCancelledState) {
            stepEnded(step, tr("Stopped"), -1, e.message, false);
            return;
        }
        if (e.ok())
            runSelect(step);
        else
            runChange(step);
    });
}

bool w_script::guardAllows(const Step& step)
{
    const db::StatementRisk risk = db::riskOf(step.statement.text);
    if (risk == db::StatementRisk::None || m_runAllRemaining)
        return true;
    const QPointer<w_script> alive(this);
    const rt::Answer answer = rt::messageBox(windowTitle(),
        tr("Run this statement (line %1)?\n%2\n\n%3").arg(lineOf(step)).arg(db::riskWords(risk), step.statement.text),
        { rt::Buttons::YesNoCancel, rt::Icon::Exclamation, {}, { tr("&Run"), tr("Run &All Remaining"), tr("&Stop") } });
    if (!alive || answer == rt::Answer::Cancel)
        return false;
    if (answer == rt::Answer::No)
        m_runAllRemaining = true;
    return true;
}

bool w_script::implicitCommitAllowed(const Step& step)
{
    const db::Connection* conn = slot();
    if (!conn || !m_transaction.isOpen() || m_pendingStatements == 0 || !conn->state().changesPending
        || !conn->commitsPendingChanges(step.statement.text))
        return true;
    const QString changes
        = m_pendingStatements == 1 ? tr("the 1 pending change") : tr("the %1 pending changes").arg(m_pendingStatements);
    const QPointer<w_script> alive(this);
    const rt::Answer answer = rt::messageBox(windowTitle(),
        tr("Running %1 commits %2 on %3 first").arg(ddlWords(step.statement.text), changes, connectionName()),
        { rt::Buttons::YesNo, rt::Icon::Exclamation, step.statement.text, { tr("&Run"), tr("&Stop") } });
    return alive && answer == rt::Answer::Yes;
}

QString w_script::connectionName() const { return sqlca_slots::logonWords(slot()); }

void w_script::runSelect(const Step& step)
{
    ++m_resultCount;
    grid::DataWindow* dw = dw_1;
    // The first result takes the empty tab; every later one a tab of its own, shown as it comes.
    if (m_resultCount > 1) {
        dw = sheet_controls::makeGrid(tab_results, "dw_1", tr("Result %1").arg(m_resultCount));
        connectGridToSheet(dw, this);
        tab_results->addTab(dw, QString());
        dw_1->setObjectName(QStringLiteral("dw_result"));
        dw_1 = dw;
    }
    tab_results->setTabText(tab_results->indexOf(dw), tr("Line %1").arg(lineOf(step)));
    tab_results->setCurrentWidget(dw);
    const QString sql = step.statement.text;
    query_grid::buildQuietlyThen(
        dw, istr_sqlca.s_sqlca, sql, [this, dw, step, sql](const query_grid::BuildResult& built) {
            if (!built.ok()) {
                const db::Connection* conn = slot();
                const bool hasPosition = conn && conn->lastError().statement == sql;
                if (m_stopRequested)
                    stepEnded(step, tr("Stopped"), -1, built.error, false);
                else {
                    stepEnded(step, tr("Failed"), -1, built.error, true);
                    if (!cbx_continue->isChecked())
                        stopAtError(step, hasPosition ? conn->lastError().position : -1);
                }
                return;
            }
            dw->retrieveThen(
                [this, dw, step](long rows) {
                    if (rows < 0) {
                        const QString why = dw->retrieveError();
                        stepEnded(step, tr("Failed"), dw->rowCount(), why, true);
                        if (!cbx_continue->isChecked())
                            stopAtError(step, -1);
                        return;
                    }
                    stepEnded(step, ib_stop ? tr("Stopped") : tr("Returned rows"), rows, {}, false);
                },
                {});
        });
}

bool w_script::holdTransaction(const Step& step)
{
    db::Connection* conn = slot();
    if (!conn)
        return false;
    if (!m_transaction.isOpen()) {
        m_transaction = conn->begin(this, windowTitle());
        if (!m_transaction.isOpen()) {
            afterChange(step, m_transaction.error(), 0);
            return false;
        }
    }
    return true;
}

void w_script::runChange(const Step& step)
{
    if (!holdTransaction(step))
        return;
    m_transaction.executeAsync(
        step.statement.text, {}, [this, step](const db::Error& e, qint64 affected) { afterChange(step, e, affected); });
}

void w_script::runChanges()
{
    if (!holdTransaction(m_steps[m_next]))
        return;
    // The first was asked about, if the guard asks; the next ones go only while it would not.
    std::vector<QString> statements { m_steps[m_next].statement.text };
    for (size_t i = m_next + 1; i < m_steps.size() && statements.size() < kChangesPerCall; ++i) {
        const QString& text = m_steps[i].statement.text;
        if (!db::returnsNoRows(text) || (!m_runAllRemaining && db::riskOf(text) != db::StatementRisk::None))
            break;
        statements.push_back(text);
    }
    m_transaction.executeEachAsync(std::move(statements),
        [this, first = m_next](
            const db::Error& e, const std::vector<db::Transaction::Ran>& ran) { changesEnded(first, e, ran); });
}

void w_script::changesEnded(size_t first, const db::Error& e, const std::vector<db::Transaction::Ran>& ran)
{
    m_next = first + ran.size();
    // The worker goes on with the next slice while the window notes this one's.
    const bool more = e.ok() && !m_stopRequested && m_transaction.isOpen() && m_next < m_steps.size()
        && !cbx_autocommit->isChecked() && db::returnsNoRows(m_steps[m_next].statement.text)
        && (m_runAllRemaining || db::riskOf(m_steps[m_next].statement.text) == db::StatementRisk::None);
    if (more)
        runChanges();
    if (!ran.empty() && m_pendingStatements == 0)
        m_pendingSince = QDateTime::currentDateTime();
    QList<QTreeWidgetItem*> lines;
    lines.reserve(qsizetype(ran.size()));
    for (size_t i = 0; i < ran.size() && first + i < m_steps.size(); ++i) {
        ++m_pendingStatements;
        m_pendingRows += qMax<qint64>(ran[i].affected, 0);
        noteStep(m_steps[first + i], tr("Done"), long(ran[i].affected), {}, false, ran[i].seconds, &lines);
    }
    lv_log->addTopLevelItems(lines);
    if (!lines.isEmpty())
        lv_log->scrollToItem(lines.constLast());
    showPending();
    m_stepStarted = QDateTime::currentMSecsSinceEpoch();
    m_stepClock.start();
    if (more) {
        rt::setStatusText(tr("Running line %1...").arg(lineOf(m_steps[m_next])));
        return;
    }
    if (!e.ok() && m_next < m_steps.size()) {
        afterChange(m_steps[m_next], e, 0);
        return;
    }
    runNext();
}

void w_script::afterChange(const Step& step, const db::Error& e, qint64 affected)
{
    if (e.ok()) {
        const db::Connection* conn = slot();
        if (conn && !conn->inTransaction()) {
            transactionEndedBy(step, affected);
            return;
        }
        if (m_pendingStatements == 0)
            m_pendingSince = QDateTime::currentDateTime();
        ++m_pendingStatements;
        m_pendingRows += qMax<qint64>(affected, 0);
        if (!cbx_autocommit->isChecked()) {
            stepEnded(step, tr("Done"), long(affected), {}, false);
            return;
        }
        m_transaction.commitAsync([this, step, affected](const db::Error& committed) {
            m_pendingStatements = 0;
            m_pendingRows = 0;
            stepEnded(step, committed.ok() ? tr("Committed") : tr("Commit failed"), long(affected), committed.message,
                !committed.ok());
        });
        return;
    }
    if (e.sqlstate == kLostState && m_transaction.isOpen()) {
        connectionLost(step, e);
        return;
    }
    if (m_stopRequested || e.sqlstate == kCancelledState) {
        m_stopRequested = true;
        stepEnded(step, tr("Stopped"), -1, e.message, false);
        return;
    }
    stepEnded(step, tr("Failed"), -1, e.message, true);
    if (!cbx_continue->isChecked())
        stopAtError(step, e.statement == step.statement.text ? e.position : -1);
}

void w_script::transactionEndedBy(const Step& step, qint64 affected)
{
    const db::Connection* conn = slot();
    const bool committed = conn && conn->commitsPendingChanges(step.statement.text);
    const int before = m_pendingStatements;
    m_pendingStatements = 0;
    m_pendingRows = 0;
    QString message;
    if (committed && before > 0)
        message = tr("The database committed it with the %n statement(s) pending before it.", nullptr, before);
    else if (committed)
        message = tr("The database committed it.");
    else if (before > 0)
        message = tr("The transaction ended with this statement.");
    // Nothing is left open on the server: closing the handle sends nothing, and the next write
    // begins a transaction of its own.
    m_transaction.commitAsync([this, step, affected, committed, message](const db::Error& closed) {
        stepEnded(step, committed ? tr("Committed") : tr("Done"), long(affected),
            closed.ok() ? message : closed.message, false);
    });
}

void w_script::noteStep(const Step& step, const QString& outcome, long rows, const QString& message, bool failed,
    double seconds, QList<QTreeWidgetItem*>* lines)
{
    QTreeWidgetItem* item = logLine(QString::number(lineOf(step)), firstWords(step.statement.text),
        rows < 0 ? QString() : QString::number(rows), QString::number(seconds, 'f', 3), outcome, message);
    if (lines) {
        lines->append(item);
    } else {
        lv_log->addTopLevelItem(item);
        lv_log->scrollToItem(item);
    }
    const history::Note note = statement_history::start(istr_sqlca.s_sqlca, step.statement.text, m_stepClock);
    history::Entry entry = note.entry;
    entry.ranAt = QDateTime::fromMSecsSinceEpoch(m_stepStarted);
    entry.outcome = failed         ? history::Outcome::Failed
        : outcome == tr("Stopped") ? history::Outcome::Stopped
                                   : history::Outcome::Succeeded;
    entry.rows = rows;
    entry.message = message;
    entry.seconds = seconds;
    if (!entry.statement.trimmed().isEmpty())
        history::record(std::move(entry));
}

void w_script::stepEnded(const Step& step, const QString& outcome, long rows, const QString& message, bool failed)
{
    noteStep(
        step, outcome, rows, message, failed, double(QDateTime::currentMSecsSinceEpoch() - m_stepStarted) / 1000.0);
    const bool stopped = outcome == tr("Stopped");
    showPending();
    if (failed && !cbx_continue->isChecked())
        return;  // stopAtError ends the run
    if (stopped) {
        finishRun(tr("Stopped."));
        return;
    }
    ++m_next;
    runNext();
}

int w_script::lineOf(const Step& step) const
{
    const QTextBlock block = mle_1->document()->findBlock(int(step.offset + step.statement.begin));
    return block.isValid() ? block.blockNumber() + 1 : step.statement.line;
}

void w_script::stopAtError(const Step& step, qsizetype position)
{
    const int begin = int(step.offset + step.statement.begin);
    const int end = int(step.offset + step.statement.end);
    QTextEdit::ExtraSelection marked;
    marked.cursor = QTextCursor(mle_1->document());
    marked.cursor.setPosition(begin);
    marked.cursor.setPosition(end, QTextCursor::KeepAnchor);
    marked.format.setBackground(QColor(255, 220, 220));
    mle_1->setExtraSelections({ marked });
    QTextCursor cursor = mle_1->textCursor();
    if (position >= 0 && position <= step.statement.text.size()) {
        cursor.setPosition(begin + int(position));
    } else {
        cursor.setPosition(begin);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
    }
    mle_1->setTextCursor(cursor);
    mle_1->setFocus();
    finishRun(tr("Stopped at the error on line %1.").arg(lineOf(step)));
}

void w_script::finishRun(const QString& note)
{
    m_running = false;
    m_steps.clear();
    m_next = 0;
    rt::setStatusText(note.isEmpty() ? tr("Ready.") : note);
    showPending();
    updateButtons();
}

void w_script::connectionLost(const Step& step, const db::Error& e)
{
    const int lost = m_pendingStatements;
    addLogLine(QString::number(lineOf(step)), firstWords(step.statement.text), {}, tr("Connection lost"),
        tr("The connection to the database was lost: the database rolled back the work of %n statement(s) "
           "run in this window since the last commit.",
            nullptr, lost));
    m_pendingStatements = 0;
    m_pendingRows = 0;
    // The lost transaction is ended here, so that the next run begins a new one the user asked for.
    m_transaction.rollbackAsync([](const db::Error&) {});
    finishRun(tr("The connection was lost."));
    rt::messageBox(windowTitle(),
        tr("The connection to the database was lost, and the database rolled back the uncommitted work of %n "
           "statement(s). Nothing of it was saved; the log keeps what ran.",
            nullptr, lost),
        { rt::Buttons::Ok, rt::Icon::StopSign, e.message });
}

void w_script::addLogLine(
    const QString& line, const QString& statement, const QString& rows, const QString& outcome, const QString& message)
{
    QTreeWidgetItem* item
        = logLine(line, statement, rows, m_stepStarted ? secondsSince(m_stepStarted) : QString(), outcome, message);
    lv_log->addTopLevelItem(item);
    lv_log->scrollToItem(item);
}

QTreeWidgetItem* w_script::logLine(const QString& line, const QString& statement, const QString& rows,
    const QString& seconds, const QString& outcome, const QString& message) const
{
    auto* item = new QTreeWidgetItem;
    item->setText(Line, line);
    item->setText(Statement, statement);
    item->setText(Rows, rows);
    item->setText(Seconds, seconds);
    item->setText(Outcome, outcome);
    item->setText(Message, QString(message).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return item;
}

QString w_script::logText() const
{
    QStringList lines;
    for (int i = 0; i < lv_log->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lv_log->topLevelItem(i);
        QStringList fields;
        for (int column = Line; column <= Message; ++column)
            fields << item->text(column);
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void w_script::commitClicked() { endTransaction(true); }

void w_script::rollbackClicked() { endTransaction(false); }

void w_script::endTransaction(bool commit)
{
    if (!m_transaction.isOpen() || m_running)
        return;
    const int statements = m_pendingStatements;
    const qint64 rows = m_pendingRows;
    m_stepStarted = QDateTime::currentMSecsSinceEpoch();
    auto ended = [this, commit, statements, rows](const db::Error& e) {
        m_pendingStatements = 0;
        m_pendingRows = 0;
        const QString what = commit ? tr("Commit") : tr("Roll Back");
        if (e.ok()) {
            addLogLine({}, what, QString::number(rows), commit ? tr("Committed") : tr("Rolled back"),
                tr("%n statement(s)", nullptr, statements));
        } else {
            addLogLine({}, what, {}, tr("Failed"), e.message);
            if (commit)
                rt::messageBox(windowTitle(),
                    tr("The commit failed, and the transaction was rolled back:\n%1").arg(e.message),
                    { rt::Buttons::Ok, rt::Icon::StopSign, {} });
        }
        showPending();
        updateButtons();
    };
    if (commit)
        m_transaction.commitAsync(std::move(ended));
    else
        m_transaction.rollbackAsync(std::move(ended));
}

namespace {
// "1 statement, 5 rows changed": what the window counted of its open transaction.
QString countedWords(int statements, qint64 rows)
{
    return (statements == 1 ? w_script::tr("1 statement") : w_script::tr("%1 statements").arg(statements))
        + (rows == 1 ? w_script::tr(", 1 row changed") : w_script::tr(", %1 rows changed").arg(rows));
}
}  // namespace

QString w_script::pendingWords() const
{
    if (m_pendingStatements == 0)
        return {};
    return tr("%1, not committed").arg(countedWords(m_pendingStatements, m_pendingRows));
}

void w_script::showPending()
{
    // Ended outside this window (its logon closed): nothing of what it counted is pending any more.
    if (!m_transaction.isOpen() && !m_running) {
        m_pendingStatements = 0;
        m_pendingRows = 0;
    }
    const db::Connection* conn = slot();
    const bool pending = m_transaction.isOpen() && conn && conn->state().changesPending && m_pendingStatements > 0;
    const QString text = pending
        ? tr("uncommitted: %1, since %2")
              .arg(countedWords(m_pendingStatements, m_pendingRows), m_pendingSince.toString(QStringLiteral("HH:mm")))
        : QString();
    st_pending->setText(text);
    st_pending->setAccessibleName(text);
}

void w_script::updateButtons()
{
    const bool opening = m_statementFile && m_statementFile->isOpening();
    for (QPushButton* button : { cb_retrieve, cb_runstatement, cb_open })
        button->setEnabled(!m_running && !opening);
    cb_stop->setEnabled(m_running);
    const bool open = m_transaction.isOpen();
    cb_commit->setEnabled(open && !m_running);
    cb_rollback->setEnabled(open && !m_running);
}

void w_script::stopClicked()
{
    if (!m_running)
        return;
    m_stopRequested = true;
    ib_stop = true;
    query_grid::stopWaiting(dw_1);
    if (db::Connection* conn = slot(); conn && conn->isBusy())
        conn->cancel();
}

void w_script::sheetClosing()
{
    m_stopRequested = true;
    ib_stop = true;
}

void w_script::openStatementFile()
{
    const QString path = statement_file_dialog::choose(this, QFileDialog::AcceptOpen, is_file);
    if (!path.isEmpty())
        m_statementFile->open(path);
}

bool w_script::saveStatementFile()
{
    const QString path = statement_file_dialog::choose(this, QFileDialog::AcceptSave, is_file);
    if (path.isEmpty() || !m_statementFile->save(path))
        return false;
    is_file = path;
    return true;
}

void w_script::saveLog()
{
    QFileDialog dialog(this, tr("Save Log"));
    dialog.setObjectName(QStringLiteral("log_file_dialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({ tr("Text files (*.txt)"), tr("All files (*)") });
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QFile file(dialog.selectedFiles().constFirst());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write((logText() + QLatin1Char('\n')).toUtf8()) < 0) {
        rt::messageBox(windowTitle(), tr("The log could not be saved:\n%1").arg(file.errorString()),
            { rt::Buttons::Ok, rt::Icon::StopSign, {} });
    }
}

void w_script::openHistory()
{
    if (!iw_history) {
        iw_history = new w_history(this);
        connect(iw_history, &w_history::statementChosen, this, [this](const QString& sql) {
            mle_1->textCursor().insertText(sql);
            activateWindow();
            mle_1->setFocus();
        });
    }
    iw_history->show();
    iw_history->raise();
    iw_history->activateWindow();
}
