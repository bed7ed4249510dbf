#include "sqlpad/w_sqlpad.h"

#include "connect/connection_slots.h"
#include "connect/sheet_logon.h"
#include "editor/bind_prompt.h"
#include "editor/editor_keys.h"
#include "editor/find_replace.h"
#include "editor/sql_completer.h"
#include "editor/sql_highlighter.h"
#include "editor/statement_file.h"
#include "editor/statement_file_dialog.h"
#include "editor/statement_history.h"
#include "history/w_history.h"
#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/runtime/runtime.h"
#include "sheets/grid_printing.h"
#include "sheets/query_grid.h"
#include "sheets/sheet_controls.h"
#include "sqlpad/w_plan.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPointer>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>
#include <memory>

VT_REGISTER_WINDOW(w_sqlpad);

using sheet_controls::makeButton;
using sheet_controls::makeText;

w_sqlpad::w_sqlpad(QWidget* parent)
    : DataSheet(parent)
{
    setObjectName(QStringLiteral("w_sqlpad"));
    setWindowTitle(tr("SQL Workspace"));
    sheet_controls::useBoldFont(this);
    buildControls();
    buildLayout();

    istr_sqlca = rt::message().takeOrEmpty<str_sqlca>();
    rt::post(this, "ue_initialize");
}

void w_sqlpad::buildControls()
{
    st_3 = makeText(this, "st_3", tr("Syntax"));
    cb_1 = makeButton(this, "cb_1", tr("C&lear"));
    cb_open = makeButton(this, "cb_open", tr("&Open..."));
    cb_open->setToolTip(tr("Open a statement from a .sql file"));
    cb_savesql = makeButton(this, "cb_savesql", tr("Sa&ve Statement..."));
    cb_savesql->setToolTip(tr("Save the statement to a .sql file"));
    // Alt+H is the frame's Help.
    cb_history = makeButton(this, "cb_history", tr("H&istory..."));
    cb_history->setToolTip(tr("Find a statement run before and use it again"));
    cb_script = makeButton(this, "cb_script", tr("To Scri&pt"));
    cb_script->setToolTip(tr("Open a SQL Script holding this statement, to change data with it"));
    mle_1 = new QPlainTextEdit(this);
    mle_1->setObjectName(QStringLiteral("mle_1"));
    mle_1->setLineWrapMode(QPlainTextEdit::NoWrap);
    mle_1->setTabChangesFocus(true);
    mle_1->setAccessibleName(tr("Statement"));
    // A statement reads in columns, at the window's own size.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(font().pointSizeF());
    mle_1->setFont(fixed);
    m_statementFile = new StatementFile(mle_1, new SqlHighlighter(mle_1->document(), mle_1->palette()), this);
    mle_1->installEventFilter(this);
    new completion::SqlCompleter(mle_1, [this] { return sqlca_slots::byName(istr_sqlca.s_sqlca); });
    st_3->setBuddy(mle_1);
    mle_output = new QPlainTextEdit(this);
    mle_output->setObjectName(QStringLiteral("mle_output"));
    mle_output->setReadOnly(true);
    mle_output->setAccessibleName(tr("Server output"));
    mle_output->setMaximumHeight(mle_output->fontMetrics().lineSpacing() * 5);
    mle_output->hide();
    new EditorKeys(mle_1);
    m_findBar = new FindReplaceBar(mle_1, this);

    st_time = makeText(this, "st_time");
    st_time->setAccessibleDescription(tr("Seconds the retrieval took"));
    st_preview = makeText(this, "st_preview", tr("First"));
    st_preview->setStyleSheet(QStringLiteral("color: red"));
    st_preview->hide();
    st_retrieved = makeText(this, "st_retrieved");
    st_retrieved->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    st_retrieved->setMinimumWidth(70);
    st_retrieved->setAccessibleDescription(tr("Rows retrieved"));
    st_1 = makeText(this, "st_1", query_grid::kRowsRetrieved);
    st_result = makeText(this, "st_result");
    st_result->hide();

    dw_1 = new grid::DataWindow(this);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    dw_1->setAccessibleName(tr("Result"));

    cb_stop = makeButton(this, "cb_stop", tr("&Stop"));
    cb_retrieve = makeButton(this, "cb_retrieve", tr("&Retrieve"));
    cb_close = makeButton(this, "cb_close", tr("&Close"));
    cb_retrieve->setToolTip(tr("Run the statement (Ctrl+Enter or Ctrl+R)"));
    cb_explain = makeButton(this, "cb_explain", tr("E&xplain"));
    cb_explain->setToolTip(tr("Show how the database runs the statement (Ctrl+E)"));
    cbx_analyze = new QCheckBox(tr("Anal&yze"), this);
    cbx_analyze->setObjectName(QStringLiteral("cbx_analyze"));
    cbx_analyze->setToolTip(tr("Run the statement read-only to measure each step (PostgreSQL; a change is refused)"));

    connect(cb_1, &QPushButton::clicked, this, [this] {
        // As an edit of the text, not a reset of it: Ctrl+Z brings the statement back.
        QTextCursor all(mle_1->document());
        all.select(QTextCursor::Document);
        all.removeSelectedText();
        mle_1->setFocus();
    });
    connect(cb_open, &QPushButton::clicked, this, &w_sqlpad::openStatementFile);
    connect(m_statementFile, &StatementFile::opened, this, [this](const QString& path) {
        is_file = path;
        showFileInTitle();
        mle_1->setFocus();
    });
    // Until a large file is whole in the editor, there is no statement to run or save.
    connect(m_statementFile, &StatementFile::openingChanged, this, [this](bool opening) {
        for (QPushButton* button : { cb_open, cb_savesql, cb_retrieve })
            button->setDisabled(opening);
    });
    connect(cb_savesql, &QPushButton::clicked, this, [this] { (void)saveStatementFile(); });
    connect(cb_history, &QPushButton::clicked, this, &w_sqlpad::openHistory);
    connect(cb_script, &QPushButton::clicked, this, &w_sqlpad::ue_script);
    wire();
    connect(cb_close, &QPushButton::clicked, this, [this] { rt::closeSheet(this); });

    auto* run = new QShortcut(
        QKeySequence(Qt::CTRL | Qt::Key_Return), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(run, &QShortcut::activated, cb_retrieve, &QPushButton::click);
    auto* runEnter
        = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(runEnter, &QShortcut::activated, cb_retrieve, &QPushButton::click);
    connect(cb_explain, &QPushButton::clicked, this, &w_sqlpad::ue_explain);
    auto* explain
        = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(explain, &QShortcut::activated, cb_explain, &QPushButton::click);
    auto* runR
        = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(runR, &QShortcut::activated, cb_retrieve, &QPushButton::click);
}

void w_sqlpad::buildLayout()
{
    auto* left = new QVBoxLayout;
    auto* statementHeader = new QHBoxLayout;
    statementHeader->addWidget(st_3);
    statementHeader->addStretch();
    statementHeader->addWidget(cb_open);
    statementHeader->addWidget(cb_savesql);
    statementHeader->addWidget(cb_history);
    statementHeader->addWidget(cb_script);
    statementHeader->addWidget(cb_1);
    left->addLayout(statementHeader);
    left->addWidget(mle_1);
    left->addWidget(mle_output);
    left->addWidget(m_findBar);

    auto* status = new QHBoxLayout;
    status->addWidget(st_time);
    status->addStretch();
    status->addWidget(st_preview);
    status->addWidget(st_retrieved);
    status->addWidget(st_1);
    status->addWidget(st_result);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cbx_analyze);
    buttons->addWidget(cb_explain);
    buttons->addStretch();
    buttons->addWidget(cb_retrieve);
    buttons->addWidget(cb_stop);
    buttons->addWidget(cb_close);
    auto* right = new QVBoxLayout;
    right->addLayout(status);
    right->addWidget(dw_1, 1);
    right->addLayout(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 2);
    layout->addLayout(right, 3);

    setTabOrder(cb_open, cb_savesql);
    setTabOrder(cb_savesql, cb_history);
    setTabOrder(cb_history, cb_script);
    setTabOrder(cb_script, cb_1);
    setTabOrder(cb_1, mle_1);
    setTabOrder(mle_1, dw_1);
    setTabOrder(dw_1, cbx_analyze);
    setTabOrder(cbx_analyze, cb_explain);
    setTabOrder(cb_explain, cb_stop);
    setTabOrder(cb_stop, cb_retrieve);
    setTabOrder(cb_retrieve, cb_close);
    resize(900, 480);
}

void w_sqlpad::ue_initialize()
{
    ib_stop = false;
    if (!istr_sqlca.s_sql.isEmpty())
        mle_1->setPlainText(istr_sqlca.s_sql);
    m_statementKept = istr_sqlca.s_sql;
    if (db::Connection* conn
        = sqlca_slots::byName(istr_sqlca.s_sqlca.isEmpty() ? QStringLiteral("SQLCA") : istr_sqlca.s_sqlca))
        conn->setMessageReceiver(this, [this](const db::ServerMessage& message) {
            mle_output->appendPlainText(message.severity + QStringLiteral(": ") + message.text);
            mle_output->show();
        });
    mle_1->setFocus();
}

void w_sqlpad::showElapsed(qint64 milliseconds)
{
    st_time->setText(QString::number(milliseconds / 1000) + tr(" seconds elapsed"));
    st_time->setAccessibleName(st_time->text());
}

void w_sqlpad::ue_retrieve()
{
    if (istr_sqlca.s_sqlca.isEmpty())
        istr_sqlca.s_sqlca = QStringLiteral("SQLCA");
    if (logon()->refusedWhenGone())
        return;
    const StatementToRun chosen = statementToRun();
    const QString sql = chosen.text;
    // The values of its bind variables first: the dialog's time is the user's, not the statement's.
    std::vector<db::BindValue> binds;
    if (!askBindValues(sql, binds))
        return;
    dw_1->setBindValues(binds);
    // The time the user waits starts here: describing the statement may wait for a lock too.
    QElapsedTimer clock;
    clock.start();
    // Lives as long as the retrieval: "Ready." comes back however it ends.
    auto status = std::make_shared<query_grid::RetrievalStatus>(tr("Retrieving data, please wait..."));
    st_preview->hide();
    mle_output->clear();
    mle_output->hide();
    m_statementKept = mle_1->toPlainText();
    history::Note note = statement_history::start(istr_sqlca.s_sqlca, sql, clock);
    note.entry.binds = BindPrompt::historyText(binds);
    // The statement is described, then its rows arrive, while the window, and every other, goes
    // on; the count and the time are this retrieval's own when it ends.
    query_grid::buildQuietlyThen(
        dw_1, istr_sqlca.s_sqlca, sql, [this, chosen, clock, status, note](const query_grid::BuildResult& result) {
            // Kept before the box shows: the seconds are the statement's, not the reading of the box.
            if (!result.ok()) {
                if (ib_stop)
                    note.keep(history::Outcome::Stopped, -1);
                else
                    note.keep(history::Outcome::Failed, -1, result.error);
            }
            // The box holds the user: the workspace may be closed meanwhile.
            const QPointer<w_sqlpad> alive(this);
            if (!result.ok())
                showElapsed(clock.elapsed());
            const bool built = query_grid::reportBuild(result);
            if (!alive)
                return;
            if (!built) {
                // A statement the user stopped has not failed: the status line goes back to "Ready.".
                if (!ib_stop)
                    status->keep(tr("The statement failed."));
                showNotBuilt();
                showErrorPosition(chosen);
                return;
            }
            // A failed fetch says so before its box: the seconds are taken there.
            auto endedAt = std::make_shared<qint64>(-1);
            auto* finishing = new QObject(dw_1);
            connect(dw_1, &grid::DataWindow::retrieveFinishing, finishing, [clock, endedAt, finishing, this] {
                *endedAt = clock.elapsed();
                showElapsed(*endedAt);
                finishing->deleteLater();
            });
            dw_1->retrieveThen(
                [this, clock, status, note, endedAt, finishing = QPointer<QObject>(finishing)](long rows) {
                    delete finishing.data();
                    if (rows < 0) {
                        const QString why = dw_1->retrieveError();
                        note.keep(history::Outcome::Failed, dw_1->rowCount(),
                            why.isEmpty() ? tr("Not connected to a database.") : why);
                        status->keep(tr("The retrieval failed."));
                    } else {
                        note.keep(ib_stop ? history::Outcome::Stopped : history::Outcome::Succeeded, rows);
                    }
                    showElapsed(*endedAt >= 0 ? *endedAt : clock.elapsed());
                    st_1->show();
                    showCount(rows);
                },
                // The workspace closed while rows arrived: closing stopped the retrieval.
                [note] { note.keep(history::Outcome::Stopped, -1); });
        });
}

void w_sqlpad::ue_explain()
{
    if (istr_sqlca.s_sqlca.isEmpty())
        istr_sqlca.s_sqlca = QStringLiteral("SQLCA");
    if (logon()->refusedWhenGone() || query_grid::refusedWhileBusy(dw_1, istr_sqlca.s_sqlca))
        return;
    db::Connection* slot = sqlca_slots::byName(istr_sqlca.s_sqlca);
    if (!slot)
        return;
    const StatementToRun chosen = statementToRun();
    std::vector<db::BindValue> binds;
    if (!askBindValues(chosen.text, binds))
        return;
    rt::setStatusText(tr("Explaining the statement, please wait..."));
    cb_explain->setEnabled(false);
    (void)slot->explainAsync(
        this, chosen.text, binds, cbx_analyze->isChecked(), [this, chosen](const db::Error& e, const db::Plan& plan) {
            cb_explain->setEnabled(true);
            rt::setStatusText(tr("Ready."));
            if (!e.ok()) {
                const QPointer<w_sqlpad> alive(this);
                rt::messageBox(windowTitle(), tr("The statement could not be explained:\n%1").arg(e.message),
                    { rt::Buttons::Ok, rt::Icon::Exclamation, {} });
                if (alive)
                    showErrorPosition(chosen);
                return;
            }
            if (!iw_plan)
                iw_plan = new w_plan(this);
            iw_plan->showPlan(chosen.text, plan);
            iw_plan->show();
            iw_plan->raise();
            iw_plan->activateWindow();
        });
}

bool w_sqlpad::askBindValues(const QString& sql, std::vector<db::BindValue>& values)
{
    values.clear();
    const db::Connection* slot = sqlca_slots::byName(istr_sqlca.s_sqlca);
    if (!slot)
        return true;
    const QPointer<w_sqlpad> alive(this);
    const bool given = BindPrompt::ask(this, sql, db::distinctNames(slot->bindMarkers(sql)), values);
    return alive && given;
}

void w_sqlpad::ue_sqlpad()
{
    QMdiArea* area = rt::areaOf(this);
    if (!area)
        return;
    // A new workspace, empty, on this one's logon; once that is gone, as the frame opens one with
    // no window active.
    str_sqlca record = istr_sqlca;
    record.s_sql.clear();
    rt::openSheet(area, QStringLiteral("w_sqlpad"), logon()->isGone() ? QVariant() : QVariant::fromValue(record));
}

void w_sqlpad::ue_script()
{
    QMdiArea* area = rt::areaOf(this);
    if (!area)
        return;
    str_sqlca record = istr_sqlca;
    record.s_sql = mle_1->toPlainText();
    if (logon()->isGone())
        record.s_sqlca.clear();
    rt::openSheet(area, QStringLiteral("w_script"), QVariant::fromValue(record));
}

void w_sqlpad::openHistory()
{
    if (!iw_history) {
        iw_history = new w_history(this);
        connect(iw_history, &w_history::bindsChosen, this, [](const QString& statement, const QString& binds) {
            BindPrompt::remember(statement, BindPrompt::fromHistoryText(binds));
        });
        connect(iw_history, &w_history::statementChosen, this, &w_sqlpad::useStatement);
    }
    iw_history->show();
    iw_history->raise();
    iw_history->activateWindow();
}

void w_sqlpad::useStatement(const QString& sql)
{
    QTextCursor all(mle_1->document());
    all.beginEditBlock();
    all.select(QTextCursor::Document);
    all.insertText(sql);
    all.endEditBlock();
    m_statementKept = sql;
    activateWindow();
    mle_1->setFocus();
}

w_sqlpad::StatementToRun w_sqlpad::statementToRun() const
{
    const QString text = mle_1->toPlainText();
    const db::Connection* slot = sqlca_slots::byName(istr_sqlca.s_sqlca);
    if (!slot)
        return { text, 0 };
    // Cut by the connection's own rules: a ';' inside a quote or a body ends nothing.
    const db::ScriptSplit split = slot->splitScript(text);
    if (split.statements.size() < 2)
        return { text, 0 };
    const qsizetype at = split.statementAt(text, mle_1->textCursor().position());
    // The cursor in no statement: the whole text goes, and the database refuses a second statement.
    if (at < 0)
        return { text, 0 };
    const db::ScriptStatement& statement = split.statements[size_t(at)];
    return { statement.text, statement.begin };
}

void w_sqlpad::showErrorPosition(const StatementToRun& ran)
{
    // Where the database said the statement went wrong, as long as the text is still the one sent.
    const db::Connection* slot = sqlca_slots::byName(istr_sqlca.s_sqlca);
    const QString& sql = ran.text;
    if (!slot || slot->lastError().statement != sql || mle_1->toPlainText().mid(ran.begin, sql.size()) != sql)
        return;
    const qsizetype position = slot->lastError().position;
    if (position < 0 || position > sql.size())
        return;
    QTextCursor cursor = mle_1->textCursor();
    cursor.setPosition(int(ran.begin + position));
    mle_1->setTextCursor(cursor);
    mle_1->setFocus();
}

void w_sqlpad::ue_print()
{
    grid_printing::printSqlWorkspace(dw_1, mle_1->toPlainText(), grid_printing::connectionHeading(istr_sqlca.s_sqlca));
}

void w_sqlpad::ue_printpreview()
{
    grid_printing::previewSqlWorkspace(
        this, dw_1, mle_1->toPlainText(), grid_printing::connectionHeading(istr_sqlca.s_sqlca));
}

void w_sqlpad::ue_saveas() { dw_1->saveAs(); }

bool w_sqlpad::settleEditedStatement()
{
    if (rt::isEnding() || !mle_1->document()->isModified() || mle_1->toPlainText().trimmed().isEmpty())
        return true;
    return offerToSaveStatement(tr("The statement has changed. Save it to a file first?"));
}

bool w_sqlpad::offerToSaveStatement(const QString& question)
{
    const QPointer<w_sqlpad> alive(this);
    const rt::Answer answer
        = rt::messageBox(windowTitle(), question, { rt::Buttons::SaveDiscardCancel, rt::Icon::Question, {} });
    if (!alive || answer == rt::Answer::Cancel)
        return false;
    return answer == rt::Answer::Discard || saveStatementFile();
}

void w_sqlpad::openStatementFile()
{
    if (!settleEditedStatement())
        return;
    const QString path = statement_file_dialog::choose(this, QFileDialog::AcceptOpen, is_file);
    if (!path.isEmpty())
        m_statementFile->open(path);
}

void w_sqlpad::openStatement(const QString& path)
{
    if (settleEditedStatement())
        m_statementFile->open(path);
}

bool w_sqlpad::saveStatementFile(bool chooseAnother)
{
    QString path = is_file;
    if (path.isEmpty() || chooseAnother)
        path = statement_file_dialog::choose(this, QFileDialog::AcceptSave, is_file);
    if (path.isEmpty() || !m_statementFile->save(path))
        return false;
    is_file = path;
    showFileInTitle();
    return true;
}

void w_sqlpad::showFileInTitle()
{
    setWindowTitle(
        is_file.isEmpty() ? tr("SQL Workspace") : tr("SQL Workspace - %1").arg(QFileInfo(is_file).fileName()));
}

bool w_sqlpad::settleTypedStatement()
{
    const QString sql = mle_1->toPlainText();
    if (rt::isEnding() || sql.trimmed().isEmpty() || sql == m_statementKept)
        return true;
    return offerToSaveStatement(
        tr("The statement you typed was neither run nor saved. Save it to a file before closing?"));
}

void w_sqlpad::closeEvent(QCloseEvent* event)
{
    // The statement first, then the rows (DataSheet asks about unsaved rows). A file still opening
    // fills the editor with its own text: what was there before was settled when Open was pressed.
    const bool settled
        = m_statementFile->isOpening() || (is_file.isEmpty() ? settleTypedStatement() : settleEditedStatement());
    if (!settled) {
        event->ignore();
        return;
    }
    DataSheet::closeEvent(event);
}

void w_sqlpad::insertText(const QString& text)
{
    mle_1->insertPlainText(text);
    mle_1->setFocus(Qt::OtherFocusReason);
}
