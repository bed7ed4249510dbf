#include "script/w_script.h"

#include "connect/connection_profile.h"
#include "connect/connection_slots.h"
#include "connect/sheet_logon.h"
#include "editor/bind_prompt.h"
#include "editor/editor_keys.h"
#include "editor/find_replace.h"
#include "editor/line_numbers.h"
#include "editor/sql_completer.h"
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
#include <QInputDialog>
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
// How often a run of changes shows the lines it logged.
constexpr qint64 kLinesShownEveryMs = 100;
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

// "1 statement", "3 statements".
QString statementsWord(int count)
{
    return count == 1 ? w_script::tr("1 statement") : w_script::tr("%1 statements").arg(count);
}

QString secondsSince(qint64 startedMs)
{
    return QString::number(double(QDateTime::currentMSecsSinceEpoch() - startedMs) / 1000.0, 'f', 3);
}

// The command lines of text, read where they stand between statements by the connection's rules.
sqlplus::Read commandsRead(const db::Connection& conn, const QString& text)
{
    return sqlplus::read(text, [&conn](const QString& before) {
        const db::ScriptSplit split = conn.splitScript(before);
        return split.unclosedAt < 0
            && (split.statements.empty() || split.statements.back().ending == db::StatementEnd::Terminator);
    });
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
    new completion::SqlCompleter(mle_1, [this] { return slot(); });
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
    lv_output = new QTreeWidget(this);
    lv_output->setObjectName(QStringLiteral("lv_output"));
    lv_output->setAccessibleName(tr("Server output"));
    lv_output->setRootIsDecorated(false);
    lv_output->setUniformRowHeights(true);
    lv_output->setHeaderLabels({ tr("Line"), tr("Kind"), tr("Output") });
    lv_output->header()->setStretchLastSection(true);
    lv_output->setColumnWidth(OutputLine, 50);
    lv_output->setColumnWidth(OutputKind, 80);
    lv_output->setToolTip(tr("Double click a line to go to it in the script"));
    st_output = makeText(this, "st_output", tr("Server output"));
    st_output->setBuddy(lv_output);
    lv_log->setRootIsDecorated(true);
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
    connect(lv_output, &QTreeWidget::itemActivated, this, &w_script::goToOutput);
    connect(lv_log, &QTreeWidget::itemActivated, this, &w_script::goToOutput);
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
    auto* outputPart = new QWidget(this);
    auto* outputLayout = new QVBoxLayout(outputPart);
    outputLayout->setContentsMargins(0, 0, 0, 0);
    outputLayout->addWidget(st_output);
    outputLayout->addWidget(lv_output);
    auto* logAndOutput = new QSplitter(Qt::Horizontal, this);
    logAndOutput->addWidget(logPart);
    logAndOutput->addWidget(outputPart);
    logAndOutput->setStretchFactor(0, 3);
    logAndOutput->setStretchFactor(1, 2);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(editorPart);
    split->addWidget(tab_results);
    split->addWidget(logAndOutput);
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
    if (db::Connection* conn = slot()) {
        connect(conn->notifier(), &db::ConnectionNotifier::stateChanged, this, [this] {
            showPending();
            updateButtons();
        });
        conn->setMessageReceiver(this, [this](const db::ServerMessage& message) { serverSaid(message); });
    }
    showOutputKind();
    updateButtons();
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

w_script::~w_script() { qDeleteAll(m_linesToShow); }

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
    runText(offset, text);
}

void w_script::runText(qsizetype offset, const QString& text)
{
    db::Connection* conn = slot();
    if (!conn)
        return;
    const sqlplus::Read read = commandsRead(*conn, text);
    if (const sqlplus::Command* refused = read.refused()) {
        m_stepStarted = 0;
        addLogLine(QString::number(mle_1->document()->findBlock(int(offset + refused->begin)).blockNumber() + 1),
            refused->text, {}, tr("Refused"), refused->why);
        rt::setStatusText(tr("Nothing was run."));
        rt::messageBox(windowTitle(), tr("Nothing was run.\n%1").arg(refused->why),
            { rt::Buttons::Ok, rt::Icon::StopSign, refused->text });
        return;
    }
    runSteps(offset, conn->splitScript(read.statements).statements, read.commands);
}

void w_script::runStatementAtCursor()
{
    db::Connection* conn = slot();
    if (!conn || m_running || logon()->refusedWhenGone() || query_grid::refusedWhileBusy(dw_1, istr_sqlca.s_sqlca))
        return;
    // The command lines are none of its statements.
    const QString text = commandsRead(*conn, mle_1->toPlainText()).statements;
    const db::ScriptSplit split = conn->splitScript(text);
    const qsizetype at = split.statementAt(text, mle_1->textCursor().position());
    if (at < 0) {
        rt::setStatusText(tr("The cursor is in no statement."));
        return;
    }
    runSteps(0, { split.statements[size_t(at)] });
}

void w_script::runSteps(
    qsizetype offset, std::vector<db::ScriptStatement> statements, std::vector<sqlplus::Command> commands)
{
    mle_1->setExtraSelections({});
    m_steps.clear();
    m_output.clear();
    m_runDefines.clear();
    m_whenever.reset();
    m_exitMode = sqlplus::Command::Exit::Stay;
    const auto commandStep = [offset](const sqlplus::Command& command) {
        Step step;
        step.statement.begin = command.begin;
        step.statement.line = command.line;
        step.offset = offset;
        step.command = command;
        return step;
    };
    auto command = commands.begin();
    for (db::ScriptStatement& statement : statements) {
        for (; command != commands.end() && command->begin < statement.begin; ++command)
            m_steps.push_back(commandStep(*command));
        m_steps.push_back(Step { std::move(statement), offset, {}, std::nullopt, {} });
    }
    for (; command != commands.end(); ++command)
        m_steps.push_back(commandStep(*command));
    // '/' and REM lines say nothing to run.
    std::erase_if(m_steps, [](const Step& step) {
        return step.command
            && (step.command->kind == sqlplus::Command::Kind::Remark
                || step.command->kind == sqlplus::Command::Kind::Slash);
    });
    // DBMS_OUTPUT is on for the window's session from its first run, unless the script turned it off.
    const db::Connection* conn = slot();
    const bool statementsToRun
        = std::any_of(m_steps.begin(), m_steps.end(), [](const Step& step) { return !step.command; });
    if (conn && statementsToRun && m_serverOutput && conn->target().sendsServerOutput
        && m_outputEnabledFor != conn->logonSerial()) {
        sqlplus::Command enable;
        enable.kind = sqlplus::Command::Kind::ServerOutput;
        enable.on = true;
        enable.line = 0;
        Step step = commandStep(enable);
        step.statement.begin = 0;
        m_steps.insert(m_steps.begin(), std::move(step));
    }
    m_next = 0;
    m_stopRequested = false;
    m_runAllRemaining = false;
    m_askedBeforeRun = size_t(-1);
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
    while (m_next < m_steps.size() && m_steps[m_next].command) {
        if (!runCommand(m_steps[m_next]))
            return;
        ++m_next;
    }
    if (m_next >= m_steps.size()) {
        finishRun();
        return;
    }
    {
        const QPointer<w_script> alive(this);
        const bool substituted = substituteNext();
        if (!alive)
            return;
        if (!substituted) {
            finishRun(tr("Stopped before: %1").arg(firstWords(m_steps[m_next].statement.text)));
            return;
        }
    }
    Step step = m_steps[m_next];
    const QPointer<w_script> alive(this);
    // A statement both guarded and committing what is pending (Oracle's DROP) asks once, for both.
    const QString commits = implicitCommitWords(step);
    if (!guardAllows(step, commits) || (m_askedBeforeRun != m_next && !implicitCommitAllowed(step, commits))
        || !askBindValues(step)) {
        if (alive)
            finishRun(tr("Stopped before: %1").arg(firstWords(step.statement.text)));
        return;
    }
    if (!alive)
        return;
    m_steps[m_next].binds = step.binds;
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
        if (!productionAllows(step)) {
            finishRun(tr("Stopped before: %1").arg(firstWords(step.statement.text)));
            return;
        }
        if (cbx_autocommit->isChecked() || !step.binds.empty())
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
        else if (productionAllows(step))
            runChange(step);
        else
            finishRun(tr("Stopped before: %1").arg(firstWords(step.statement.text)));
    });
}

bool w_script::namesBinds(const QString& statement) const
{
    const db::Connection* conn = slot();
    return conn && !conn->bindMarkers(statement).empty();
}

bool w_script::askBindValues(Step& step)
{
    const db::Connection* conn = slot();
    if (!conn)
        return true;
    const QPointer<w_script> alive(this);
    const bool given = BindPrompt::ask(
        this, step.statement.text, db::distinctNames(conn->bindMarkers(step.statement.text)), step.binds);
    return alive && given;
}

bool w_script::runCommand(const Step& step)
{
    using Kind = sqlplus::Command::Kind;
    const sqlplus::Command& c = *step.command;
    m_stepStarted = QDateTime::currentMSecsSinceEpoch();
    switch (c.kind) {
    case Kind::Prompt:
        outputLine(QString::number(lineOf(step)), tr("PROMPT"), c.value, int(step.offset + c.begin));
        commandDone(step, tr("Prompt"), c.value);
        return true;
    case Kind::DefineSwitch:
        m_defineOn = c.on;
        commandDone(step, tr("Done"), c.on ? tr("&name is substituted") : tr("& is left as it is"));
        return true;
    case Kind::Define:
        m_defines[c.name] = c.value;
        commandDone(step, tr("Done"), tr("%1 = %2").arg(c.name, c.value));
        return true;
    case Kind::WheneverError:
        m_whenever = c.on;
        m_exitMode = c.exit;
        commandDone(step, tr("Done"),
            c.on                                             ? tr("The script goes on past errors.")
                : c.exit == sqlplus::Command::Exit::Rollback ? tr("An error stops the script and rolls back.")
                : c.exit == sqlplus::Command::Exit::Commit   ? tr("An error stops the script and commits.")
                                                             : tr("An error stops the script."));
        return true;
    case Kind::ServerOutput:
        break;
    case Kind::Remark:
    case Kind::Slash:
    case Kind::Refused:
        return true;
    }
    db::Connection* conn = slot();
    if (!conn)
        return true;
    m_serverOutput = c.on;
    if (!conn->target().sendsServerOutput) {
        commandDone(step, tr("Done"), tr("%1 sends no server output.").arg(conn->target().interfaceName));
        return true;
    }
    const quint64 serial = conn->logonSerial();
    conn->setServerOutputAsync(this, c.on, [this, step, serial, on = c.on](const db::Error& e) {
        m_outputEnabledFor = e.ok() && on ? serial : 0;
        commandDone(step, e.ok() ? tr("Done") : tr("Failed"),
            e.ok() ? (on ? tr("Server output is shown.") : tr("Server output is off.")) : e.message);
        if (!e.ok() && !continuesPastErrors() && step.command->line > 0) {
            finishRun(tr("Stopped at the error on line %1.").arg(lineOf(step)));
            return;
        }
        ++m_next;
        runNext();
    });
    return false;
}

void w_script::commandDone(const Step& step, const QString& outcome, const QString& message)
{
    // The window's own enabling, before the first statement, leaves no line.
    if (step.command->line == 0)
        return;
    QTreeWidgetItem* item = logLine(QString::number(lineOf(step)), firstWords(step.command->text), {},
        secondsSince(m_stepStarted), outcome, message);
    item->setData(Line, kScriptPosition, int(step.offset + step.command->begin));
    lv_log->addTopLevelItem(item);
    lv_log->scrollToItem(item);
}

bool w_script::substituteNext()
{
    Step& step = m_steps[m_next];
    if (!m_defineOn || !sqlplus::hasSubstitution(step.statement.text))
        return true;
    const auto ask = [this, &step](const QString& name, QString& value) {
        QInputDialog dialog(this);
        dialog.setObjectName(QStringLiteral("dlg_substitute"));
        dialog.setWindowTitle(windowTitle());
        dialog.setLabelText(tr("Line %1: enter a value for %2:").arg(lineOf(step)).arg(name));
        dialog.setTextValue({});
        const QPointer<w_script> alive(this);
        const bool given = dialog.exec() == QDialog::Accepted;
        if (!alive || !given)
            return false;
        value = dialog.textValue();
        return true;
    };
    QString text = step.statement.text;
    QStringList used;
    if (!sqlplus::substitute(text, m_defines, m_runDefines, ask, &used))
        return false;
    step.statement.text = text;
    step.note = tr("(substituted %1)").arg(used.join(QStringLiteral(", ")));
    return true;
}

bool w_script::batchable(size_t index) const
{
    const Step& step = m_steps[index];
    if (step.command || (m_defineOn && sqlplus::hasSubstitution(step.statement.text)))
        return false;
    const QString& text = step.statement.text;
    return db::returnsNoRows(text) && !asksBeforeRunning(text) && !namesBinds(text);
}

bool w_script::continuesPastErrors() const { return m_whenever ? *m_whenever : cbx_continue->isChecked(); }

void w_script::serverSaid(const db::ServerMessage& message)
{
    // The statement the server was running: the first from the one under way that was sent as it
    // (a slice of plain changes runs ahead of the window).
    const Step* step = nullptr;
    if (m_running) {
        for (size_t i = m_next; i < m_steps.size() && !step; ++i)
            if (!m_steps[i].command && m_steps[i].statement.text == message.statement)
                step = &m_steps[i];
        if (!step && m_next < m_steps.size())
            step = &m_steps[m_next];
    }
    if (!step) {
        outputLine({}, message.severity, message.text, -1);
        return;
    }
    m_output[keyOf(*step)].push_back(message);
    if (message.line > 0) {
        markError(*step, message.severity, message.text, message.line, message.column);
        return;
    }
    outputLine(QString::number(lineOf(*step)), message.severity, message.text, int(keyOf(*step)));
}

void w_script::markError(const Step& step, const QString& kind, const QString& text, int line, int column)
{
    // The statement's line-th line, as the editor holds it.
    const int begin = int(keyOf(step));
    QTextBlock block = mle_1->document()->findBlock(begin);
    for (int k = 1; k < line && block.isValid(); ++k)
        block = block.next();
    if (!block.isValid()) {
        outputLine(QString::number(lineOf(step)), kind, text, begin);
        return;
    }
    // The first line of the statement begins where the statement does.
    const int lineStart = line == 1 ? begin : block.position();
    const int position = std::min(lineStart + std::max(column, 1) - 1, block.position() + block.length() - 1);
    outputLine(QStringLiteral("%1:%2").arg(block.blockNumber() + 1).arg(position - block.position() + 1), kind, text,
        position);
}

void w_script::outputLine(const QString& line, const QString& kind, const QString& text, int position)
{
    auto* item = new QTreeWidgetItem;
    item->setText(OutputLine, line);
    item->setText(OutputKind, kind);
    item->setText(OutputText, text);
    item->setToolTip(OutputText, text);
    item->setData(OutputLine, kScriptPosition, position);
    lv_output->addTopLevelItem(item);
    lv_output->scrollToItem(item);
}

void w_script::goToOutput(QTreeWidgetItem* item)
{
    const QVariant place = item ? item->data(0, kScriptPosition) : QVariant();
    if (!place.isValid() || place.toInt() < 0)
        return;
    QTextCursor cursor = mle_1->textCursor();
    cursor.setPosition(std::min(place.toInt(), int(mle_1->document()->characterCount() - 1)));
    mle_1->setTextCursor(cursor);
    mle_1->setFocus();
}

void w_script::showOutputKind()
{
    const db::Connection* conn = slot();
    const bool none = conn && !conn->target().sendsServerOutput;
    const QString text
        = none ? tr("Server output: none, %1 sends none").arg(conn->target().interfaceName) : tr("Server output");
    st_output->setText(text);
    lv_output->setAccessibleDescription(text);
}

bool w_script::guardAllows(const Step& step, const QString& commits)
{
    const db::StatementRisk risk = db::riskOf(step.statement.text);
    if (risk == db::StatementRisk::None || m_runAllRemaining)
        return true;
    m_askedBeforeRun = m_next;
    const QString also = commits.isEmpty() ? QString() : QStringLiteral("\n") + commits + QLatin1Char('.');
    return askToRun(step, db::riskWords(risk) + also);
}

bool w_script::askToRun(const Step& step, const QString& why)
{
    const QPointer<w_script> alive(this);
    rt::MessageBoxOptions options { rt::Buttons::YesNoCancel, rt::Icon::Exclamation, {},
        { tr("&Run"), tr("Run &All Remaining"), tr("&Stop") } };
    connection_profile::markQuestion(options, slot());
    const rt::Answer answer = rt::messageBox(windowTitle(),
        tr("Run this statement (line %1)?\n%2\n\n%3").arg(lineOf(step)).arg(why, step.statement.text), options);
    if (!alive || answer == rt::Answer::Cancel)
        return false;
    if (answer == rt::Answer::No)
        m_runAllRemaining = true;
    return true;
}

bool w_script::productionAllows(const Step& step)
{
    if (m_runAllRemaining || !connection_profile::isProduction(slot()) || m_askedBeforeRun == m_next)
        return true;
    m_askedBeforeRun = m_next;
    return askToRun(step, tr("It changes data or schema on %1, a Production connection.").arg(connectionName()));
}

bool w_script::asksBeforeRunning(const QString& statement) const
{
    if (m_runAllRemaining)
        return false;
    return db::riskOf(statement) != db::StatementRisk::None || connection_profile::isProduction(slot());
}

QString w_script::implicitCommitWords(const Step& step) const
{
    const db::Connection* conn = slot();
    if (!conn || !m_transaction.isOpen() || m_pendingStatements == 0 || !conn->state().changesPending
        || !conn->commitsPendingChanges(step.statement.text))
        return {};
    const QString changes
        = m_pendingStatements == 1 ? tr("the 1 pending change") : tr("the %1 pending changes").arg(m_pendingStatements);
    return tr("Running %1 commits %2 on %3 first").arg(ddlWords(step.statement.text), changes, connectionName());
}

bool w_script::implicitCommitAllowed(const Step& step, const QString& commits)
{
    if (commits.isEmpty())
        return true;
    const QPointer<w_script> alive(this);
    rt::MessageBoxOptions options { rt::Buttons::YesNo, rt::Icon::Exclamation, step.statement.text,
        { tr("&Run"), tr("&Stop") } };
    connection_profile::markQuestion(options, slot());
    const rt::Answer answer = rt::messageBox(windowTitle(), commits, options);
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
    dw->setBindValues(step.binds);
    query_grid::buildQuietlyThen(
        dw, istr_sqlca.s_sqlca, sql, [this, dw, step, sql](const query_grid::BuildResult& built) {
            if (!built.ok()) {
                const db::Connection* conn = slot();
                const bool hasPosition = conn && conn->lastError().statement == sql;
                if (m_stopRequested)
                    stepEnded(step, tr("Stopped"), -1, built.error, false);
                else {
                    if (hasPosition && conn->lastError().position >= 0) {
                        const QString before = sql.left(conn->lastError().position);
                        markError(step, tr("ERROR"), built.error, int(before.count(QLatin1Char('\n'))) + 1,
                            int(before.size() - before.lastIndexOf(QLatin1Char('\n'))));
                    }
                    stepEnded(step, tr("Failed"), -1, built.error, true);
                    if (!continuesPastErrors())
                        stopAtError(step, hasPosition ? conn->lastError().position : -1);
                }
                return;
            }
            dw->retrieveThen(
                [this, dw, step](long rows) {
                    if (rows < 0) {
                        const QString why = dw->retrieveError();
                        stepEnded(step, tr("Failed"), dw->rowCount(), why, true);
                        if (!continuesPastErrors())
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
    const auto done = [this, step](const db::Error& e, qint64 affected) { afterChange(step, e, affected); };
    if (step.binds.empty())
        m_transaction.executeAsync(step.statement.text, {}, done);
    else
        m_transaction.executeBindsAsync(step.statement.text, step.binds, done);
}

void w_script::runChanges()
{
    if (!holdTransaction(m_steps[m_next]))
        return;
    // The first was asked about, if the guard asks; the next ones go only while it would not.
    std::vector<QString> statements { m_steps[m_next].statement.text };
    for (size_t i = m_next + 1; i < m_steps.size() && statements.size() < kChangesPerCall; ++i) {
        if (!batchable(i))
            break;
        statements.push_back(m_steps[i].statement.text);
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
        && !cbx_autocommit->isChecked() && batchable(m_next);
    if (more)
        runChanges();
    if (!ran.empty() && m_pendingStatements == 0)
        m_pendingSince = QDateTime::currentDateTime();
    // What every line of the slice shares is worked out once: the words, the connection, the start.
    const QString done = tr("Done");
    history::Entry shared = statement_history::start(istr_sqlca.s_sqlca, {}, m_stepClock).entry;
    shared.ranAt = QDateTime::fromMSecsSinceEpoch(m_stepStarted, Qt::UTC);
    QList<QTreeWidgetItem*> lines;
    QList<history::Entry> entries;
    lines.reserve(qsizetype(ran.size()));
    entries.reserve(qsizetype(ran.size()));
    for (size_t i = 0; i < ran.size() && first + i < m_steps.size(); ++i) {
        const Step& step = m_steps[first + i];
        const qint64 affected = ran[i].affected;
        ++m_pendingStatements;
        m_pendingRows += qMax<qint64>(affected, 0);
        lines.append(stepLine(step, done, long(affected), {}, ran[i].seconds));
        history::Entry& entry = entries.emplace_back(shared);
        entry.statement = step.statement.text;
        entry.rows = affected;
        entry.seconds = ran[i].seconds;
    }
    history::record(std::move(entries));
    forgetCountsUnlessPending();
    m_linesToShow.append(lines);
    // The pending count and the status line change with every slice; they are shown with the log.
    const bool show = !more || !m_linesShown.isValid() || m_linesShown.elapsed() >= kLinesShownEveryMs;
    if (show) {
        showLoggedLines();
        showPending();
    }
    m_stepStarted = QDateTime::currentMSecsSinceEpoch();
    m_stepClock.start();
    if (more) {
        if (show)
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
        forgetCountsUnlessPending();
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
    const qsizetype position = e.statement == step.statement.text ? e.position : -1;
    if (position >= 0) {
        const QString before = step.statement.text.left(position);
        const qsizetype lineStart = before.lastIndexOf(QLatin1Char('\n')) + 1;
        markError(
            step, tr("ERROR"), e.message, int(before.count(QLatin1Char('\n'))) + 1, int(position - lineStart) + 1);
    }
    stepEnded(step, tr("Failed"), -1, e.message, true);
    if (!continuesPastErrors())
        stopAtError(step, position);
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
        message = tr("The database committed it with the %1 pending before it.").arg(statementsWord(before));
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

QTreeWidgetItem* w_script::stepLine(
    const Step& step, const QString& outcome, long rows, const QString& message, double seconds)
{
    const QString shown = step.note.isEmpty() ? message
        : message.isEmpty()                   ? step.note
                                              : message + QLatin1Char(' ') + step.note;
    QTreeWidgetItem* item = logLine(QString::number(lineOf(step)), firstWords(step.statement.text),
        rows < 0 ? QString() : QString::number(rows), QString::number(seconds, 'f', 3), outcome, shown);
    item->setToolTip(Statement, step.statement.text);
    item->setData(Line, kScriptPosition, int(step.offset + step.statement.begin));
    if (const auto said = m_output.find(keyOf(step)); said != m_output.end()) {
        for (const db::ServerMessage& m : said->second) {
            auto* child = logLine({}, {}, {}, {}, m.severity, m.text);
            child->setData(Line, kScriptPosition, int(step.offset + step.statement.begin));
            item->addChild(child);
        }
        m_output.erase(said);
    }
    return item;
}

void w_script::noteStep(
    const Step& step, const QString& outcome, long rows, const QString& message, bool failed, double seconds)
{
    showLoggedLines();
    QTreeWidgetItem* item = stepLine(step, outcome, rows, message, seconds);
    lv_log->addTopLevelItem(item);
    item->setExpanded(item->childCount() > 0);
    lv_log->scrollToItem(item);
    const history::Note note = statement_history::start(istr_sqlca.s_sqlca, step.statement.text, m_stepClock);
    history::Entry entry = note.entry;
    entry.binds = BindPrompt::historyText(step.binds);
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
    if (failed && !continuesPastErrors())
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
    const sqlplus::Command::Exit exit = m_exitMode;
    finishRun(tr("Stopped at the error on line %1.").arg(lineOf(step)));
    // WHENEVER SQLERROR EXIT ROLLBACK | COMMIT ends the window's transaction as it says.
    if (exit != sqlplus::Command::Exit::Stay && m_transaction.isOpen())
        endTransaction(exit == sqlplus::Command::Exit::Commit);
}

void w_script::finishRun(const QString& note)
{
    showLoggedLines();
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
        tr("The connection to the database was lost: the database rolled back the work of %1 run in this window "
           "since the last commit.")
            .arg(statementsWord(lost)));
    m_pendingStatements = 0;
    m_pendingRows = 0;
    // The lost transaction is ended here, so that the next run begins a new one the user asked for.
    m_transaction.rollbackAsync([](const db::Error&) {});
    finishRun(tr("The connection was lost."));
    rt::messageBox(windowTitle(),
        tr("The connection to the database was lost, and the database rolled back the uncommitted work of %1. "
           "Nothing of it was saved; the log keeps what ran.")
            .arg(statementsWord(lost)),
        { rt::Buttons::Ok, rt::Icon::StopSign, e.message });
}

void w_script::addLogLine(
    const QString& line, const QString& statement, const QString& rows, const QString& outcome, const QString& message)
{
    showLoggedLines();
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

void w_script::showLoggedLines()
{
    m_linesShown.start();
    if (m_linesToShow.isEmpty())
        return;
    lv_log->addTopLevelItems(m_linesToShow);
    // The server's output under a line shows (an item expands once it is in the tree).
    for (QTreeWidgetItem* line : std::as_const(m_linesToShow))
        line->setExpanded(line->childCount() > 0);
    lv_log->scrollToItem(m_linesToShow.constLast());
    m_linesToShow.clear();
}

QString w_script::logText() const
{
    QStringList lines;
    const auto add = [&lines](const QTreeWidgetItem* item) {
        QStringList fields;
        for (int column = Line; column <= Message; ++column)
            fields << item->text(column);
        lines << fields.join(QLatin1Char('\t'));
    };
    for (int i = 0; i < lv_log->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lv_log->topLevelItem(i);
        add(item);
        for (int k = 0; k < item->childCount(); ++k)
            add(item->child(k));
    }
    return lines.join(QLatin1Char('\n'));
}

QString w_script::outputText() const
{
    QStringList lines;
    for (int i = 0; i < lv_output->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lv_output->topLevelItem(i);
        lines << QStringList { item->text(OutputLine), item->text(OutputKind), item->text(OutputText) }.join(
            QLatin1Char('\t'));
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
                statementsWord(statements));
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
    return statementsWord(statements)
        + (rows == 1 ? w_script::tr(", 1 row changed") : w_script::tr(", %1 rows changed").arg(rows));
}
}  // namespace

QString w_script::pendingWords() const
{
    if (m_pendingStatements == 0)
        return {};
    return tr("%1, not committed").arg(countedWords(m_pendingStatements, m_pendingRows));
}

void w_script::forgetCountsUnlessPending()
{
    // The database holds no change of the transaction yet (a block that only read, an UPDATE that
    // matched nothing): none of what ran so far is pending.
    if (const db::Connection* conn = slot(); conn && !conn->state().changesPending) {
        m_pendingStatements = 0;
        m_pendingRows = 0;
    }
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
    // On Production every change waits for its Commit.
    const bool production = connection_profile::isProduction(slot());
    if (production)
        cbx_autocommit->setChecked(false);
    cbx_autocommit->setEnabled(!production && !m_running);
    cbx_autocommit->setToolTip(production ? tr("Auto-commit cannot be switched on for a Production connection")
                                          : tr("Commit after each statement that succeeds"));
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
        connect(iw_history, &w_history::bindsChosen, this, [](const QString& statement, const QString& binds) {
            BindPrompt::remember(statement, BindPrompt::fromHistoryText(binds));
        });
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
