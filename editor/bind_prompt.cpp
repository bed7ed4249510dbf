/*
 * Builds a dialog with one row of widgets per bind variable and turns what the widgets hold into
 * bind values. ask() ties the steps together: it seeds the rows from the values remembered for the
 * statement, runs the dialog, then reads the rows and stores them again. The dialog keeps no
 * second copy of the answers, so values() reads the widgets afresh, both for the check in accept()
 * and for the result. The history functions work apart from the dialog, turning a list of values
 * into tab-separated text and back.
 */
#include "editor/bind_prompt.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
// Also the order of the type list in each row; a combo box selects the first item it is given, so
// a variable with no offered value starts as Text.
constexpr db::BindType kTypes[]
    = { db::BindType::Text, db::BindType::Number, db::BindType::Date, db::BindType::Timestamp, db::BindType::Null };

// Keyed by the statement as it is sent: the same text, the same variables.
QHash<QString, std::vector<db::BindValue>>& memory()
{
    // Built at the first call and shared by every prompt; a later insert under the same statement
    // replaces the whole entry.
    static QHash<QString, std::vector<db::BindValue>> values;
    return values;
}

QString escaped(QString text)
{
    // The backslash must go first, or it would double the backslashes the later replacements put
    // in. A real tab becomes a backslash and t, while a typed backslash and t becomes two
    // backslashes and t, so unescaped() can tell them apart.
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\t'), QLatin1String("\\t"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"));
}

QString unescaped(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing after it to escape and is kept as it is.
        if (text[i] != QLatin1Char('\\') || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        // Consumes the character after the backslash too. One with no special meaning stands for
        // itself, which is how a doubled backslash becomes a single one.
        const QChar c = text[++i];
        out += c == QLatin1Char('t') ? QChar(u'\t')
            : c == QLatin1Char('n')  ? QChar(u'\n')
            : c == QLatin1Char('r')  ? QChar(u'\r')
                                     : c;
    }
    return out;
}
}  // namespace

BindPrompt::BindPrompt(
    QWidget* parent, const QString& statement, const QStringList& names, const std::vector<db::BindValue>& offered)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("w_bind_values"));
    setWindowTitle(tr("Bind Variables"));
    auto* layout = new QVBoxLayout(this);
    auto* shown = new QPlainTextEdit(statement, this);
    shown->setObjectName(QStringLiteral("mle_statement"));
    shown->setReadOnly(true);
    shown->setAccessibleName(tr("Statement"));
    shown->setMaximumHeight(90);
    shown->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(shown);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Variable"), this), 0, 0);
    grid->addWidget(new QLabel(tr("Type"), this), 0, 1);
    grid->addWidget(new QLabel(tr("Value"), this), 0, 2);
    int row = 1;
    for (const QString& name : names) {
        // The dialog owns the widgets as their parent; a Line only points to them.
        Line line { name, new QComboBox(this), new QLineEdit(this) };
        for (db::BindType type : kTypes)
            line.type->addItem(db::bindTypeName(type), int(type));
        line.type->setObjectName(QStringLiteral("ddlb_type_%1").arg(name));
        line.value->setObjectName(QStringLiteral("sle_value_%1").arg(name));
        // The ampersand makes the name's first letter the mnemonic, and the buddy set below
        // receives the focus when it is pressed.
        auto* label = new QLabel(QStringLiteral(":&%1").arg(name), this);
        label->setBuddy(line.value);
        line.type->setAccessibleName(tr("Type of :%1").arg(name));
        // The loop runs on after a match, so if a name is offered twice the last one stands.
        for (const db::BindValue& v : offered) {
            if (v.name != name)
                continue;
            line.type->setCurrentIndex(line.type->findData(int(v.type)));
            line.value->setText(v.text);
        }
        // NULL takes no value.
        const auto follow = [value = line.value, type = line.type] {
            value->setEnabled(db::BindType(type->currentData().toInt()) != db::BindType::Null);
        };
        connect(line.type, &QComboBox::currentIndexChanged, this, follow);
        // Run once by hand: the offered type was set before the signal was connected, so a row
        // that starts as NULL would otherwise keep its value field enabled.
        follow();
        grid->addWidget(label, row, 0);
        grid->addWidget(line.type, row, 1);
        grid->addWidget(line.value, row, 2);
        setTabOrder(line.value, line.type);
        m_lines.push_back(line);
        ++row;
    }
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("st_problem"));
    m_problem->setStyleSheet(QStringLiteral("color: red"));
    m_problem->hide();
    layout->addWidget(m_problem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &BindPrompt::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &BindPrompt::reject);
    layout->addWidget(buttons);
    if (!m_lines.empty())
        m_lines.front().value->setFocus();
    resize(520, sizeHint().height());
}

std::vector<db::BindValue> BindPrompt::values() const
{
    std::vector<db::BindValue> out;
    for (const Line& line : m_lines) {
        const auto type = db::BindType(line.type->currentData().toInt());
        // A NULL goes out with empty text even if the disabled field still holds some; the field
        // itself keeps it, should the user change the type back.
        out.push_back({ line.name, type, type == db::BindType::Null ? QString() : line.value->text() });
    }
    return out;
}

void BindPrompt::accept()
{
    // Stops at the first value with a problem and returns before QDialog::accept(), so the dialog
    // stays open with that row focused and ask() goes on waiting.
    for (const db::BindValue& v : values()) {
        if (const QString why = db::bindValueProblem(v.type, v.text); !why.isEmpty()) {
            m_problem->setText(tr(":%1 is %2.").arg(v.name, why));
            m_problem->setAccessibleName(m_problem->text());
            m_problem->show();
            for (const Line& line : m_lines)
                if (line.name == v.name)
                    line.value->setFocus();
            return;
        }
    }
    QDialog::accept();
}

bool BindPrompt::ask(
    QWidget* parent, const QString& statement, const QStringList& names, std::vector<db::BindValue>& values)
{
    if (names.isEmpty()) {
        values.clear();
        return true;
    }
    BindPrompt prompt(parent, statement, names, remembered(statement));
    if (prompt.exec() != QDialog::Accepted)
        return false;
    values = prompt.values();
    remember(statement, values);
    return true;
}

std::vector<db::BindValue> BindPrompt::remembered(const QString& statement) { return memory().value(statement); }

void BindPrompt::remember(const QString& statement, const std::vector<db::BindValue>& values)
{
    // An empty list is not stored, so it cannot replace values given earlier.
    if (!values.empty())
        memory().insert(statement, values);
}

QString BindPrompt::historyText(const std::vector<db::BindValue>& values)
{
    QStringList lines;
    // Name and text are both escaped, so the only raw tabs and line ends are the separators that
    // fromHistoryText() splits on.
    for (const db::BindValue& v : values)
        lines.append(
            escaped(v.name) + QLatin1Char('\t') + db::bindTypeName(v.type) + QLatin1Char('\t') + escaped(v.text));
    return lines.join(QLatin1Char('\n'));
}

std::vector<db::BindValue> BindPrompt::fromHistoryText(const QString& text)
{
    std::vector<db::BindValue> out;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        db::BindValue v;
        // A line that lacks exactly three fields or has an unknown type name is skipped and the
        // rest are still read. The size is tested first, so parts[1] exists when it is looked up.
        if (parts.size() != 3 || !db::bindTypeFromName(parts[1], v.type))
            continue;
        v.name = unescaped(parts[0]);
        v.text = unescaped(parts[2]);
        out.push_back(v);
    }
    return out;
}
