#pragma once
// The values of a statement's bind variables, asked of the user before it runs: one line per name
// with its type (text, number, date, timestamp, NULL) and its value, checked before the dialog
// closes. What was given is remembered for the statement, for the program's run, and offered the
// next time it runs (from either SQL window, or from the history).
#include "platform/db/bind_values.h"

#include <QDialog>
#include <QStringList>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;

class BindPrompt : public QDialog {
    Q_OBJECT
public:
    // names in the order the statement first names them; offered: the values to start from.
    BindPrompt(
        QWidget* parent, const QString& statement, const QStringList& names, const std::vector<db::BindValue>& offered);

    // The values as the dialog holds them, one per name.
    std::vector<db::BindValue> values() const;

    // Asks the values of the bind variables of statement (names as the connection found them),
    // starting from those remembered for it. False when the user cancelled; values then untouched.
    // A statement without variables asks nothing and answers true with no values.
    static bool ask(
        QWidget* parent, const QString& statement, const QStringList& names, std::vector<db::BindValue>& values);
    // What the program remembers for statement (empty when nothing), and remembering anew.
    static std::vector<db::BindValue> remembered(const QString& statement);
    static void remember(const QString& statement, const std::vector<db::BindValue>& values);
    // The values as one text for the history ("name<TAB>type<TAB>value" lines, tabs and line ends
    // in a value escaped), and back.
    static QString historyText(const std::vector<db::BindValue>& values);
    static std::vector<db::BindValue> fromHistoryText(const QString& text);

    void accept() override;

private:
    struct Line {
        QString name;
        QComboBox* type = nullptr;
        QLineEdit* value = nullptr;
    };
    std::vector<Line> m_lines;
    QLabel* m_problem = nullptr;
};
