/*
 * Checks the values given to bind variables, converts them for the backends and numbers the
 * variables in a statement. Checking and converting are separate steps: bindVariant() reports
 * nothing, so Binds::check() has to come first for a bad date or number to be noticed. The order
 * of distinctNames() ties the rest together, since numberedStatement() takes its numbers from it
 * and valuesInOrder() lists the values by it.
 */
#include "platform/db/bind_values.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <array>

namespace db {

namespace {
struct TypeName {
    BindType type;
    const char* name;
};
// Searched in both directions, so each type and each name may stand here once. Names are compared
// with case: "NULL" is found, "null" is not.
constexpr std::array<TypeName, 5> kTypeNames { {
    { BindType::Text, "text" },
    { BindType::Number, "number" },
    { BindType::Date, "date" },
    { BindType::Timestamp, "timestamp" },
    { BindType::Null, "NULL" },
} };

const QRegularExpression& numberPattern()
{
    // Takes "5", "5.", ".5" and "-1.5e3", but not ".", "1e" or "1,5". Blanks around the number
    // must be trimmed before.
    static const QRegularExpression pattern(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$)"));
    return pattern;
}

QDateTime timestampOf(const QString& text)
{
    QString t = text.trimmed();
    // Index 10 is the place right after yyyy-MM-dd, and the size test keeps a shorter text from
    // being read past its end.
    if (t.size() > 10 && t[10] == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    // Each format must fit the whole text, so "2024-03-05 10:20" passes the first two and is read
    // by the third, with zero seconds. A date alone fits none and gives an invalid QDateTime.
    for (const char* format : { "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-ddTHH:mm" }) {
        QDateTime at = QDateTime::fromString(t, QLatin1String(format));
        if (at.isValid())
            return at;
    }
    return {};
}
}  // namespace

QString bindTypeName(BindType type)
{
    for (const TypeName& t : kTypeNames)
        if (t.type == type)
            return QLatin1String(t.name);
    return QStringLiteral("text");
}

bool bindTypeFromName(const QString& name, BindType& type)
{
    for (const TypeName& t : kTypeNames) {
        if (name == QLatin1String(t.name)) {
            type = t.type;
            return true;
        }
    }
    return false;
}

QStringList distinctNames(const std::vector<BindMarker>& markers)
{
    QStringList names;
    for (const BindMarker& m : markers)
        if (!names.contains(m.name))
            names.append(m.name);
    return names;
}

QStringList Binds::names() const { return distinctNames(markers); }

const BindValue* Binds::valueOf(const QString& name) const
{
    for (const BindValue& v : values)
        if (v.name == name)
            return &v;
    return nullptr;
}

Error Binds::check(const QString& statement) const
{
    // The first variable in trouble ends the check: a missing value answers 07001, an unreadable
    // one 22018. Values for names the statement does not use are not looked at.
    for (const QString& name : names()) {
        const BindValue* value = valueOf(name);
        if (!value)
            return Error::failure(QStringLiteral("no value was given for the variable :%1").arg(name), statement,
                QStringLiteral("07001"));
        if (const QString why = bindValueProblem(value->type, value->text); !why.isEmpty())
            return Error::failure(QStringLiteral(":%1: %2").arg(name, why), statement, QStringLiteral("22018"));
    }
    return {};
}

QString bindValueProblem(BindType type, const QString& text)
{
    switch (type) {
    case BindType::Number:
        return numberPattern().match(text.trimmed()).hasMatch() ? QString() : QStringLiteral("not a number");
    case BindType::Date:
        return QDate::fromString(text.trimmed(), Qt::ISODate).isValid() ? QString()
                                                                        : QStringLiteral("not a date (yyyy-mm-dd)");
    case BindType::Timestamp:
        return timestampOf(text).isValid() ? QString() : QStringLiteral("not a timestamp (yyyy-mm-dd hh:mm:ss)");
    case BindType::Text:
    case BindType::Null:
        return {};
    }
    return {};
}

QVariant bindVariant(const BindValue& value)
{
    switch (value.type) {
    case BindType::Null:
        return {};
    case BindType::Number: {
        const QString t = value.text.trimmed();
        bool whole = false;
        // This fails on overflow as well as on a fraction, so "42" becomes an integer while "1.50"
        // and "9223372036854775808" stay text and lose no digit.
        const qlonglong n = t.toLongLong(&whole);
        return whole ? QVariant(n) : QVariant(t);
    }
    case BindType::Date:
        return QDate::fromString(value.text.trimmed(), Qt::ISODate);
    case BindType::Timestamp:
        return timestampOf(value.text);
    case BindType::Text:
        break;
    }
    // Text keeps its leading and trailing blanks, which the other types trim.
    return QVariant(value.text);
}

QString numberedStatement(const QString& statement, const Binds& binds, QString (*placeholder)(int))
{
    const QStringList names = binds.names();
    QString out;
    qsizetype at = 0;
    for (const BindMarker& m : binds.markers) {
        // Markers must be in order and not overlap, because the copy only moves forward. With $n
        // placeholders, "a = :x AND b = :y OR c = :x" becomes "a = $1 AND b = $2 OR c = $1".
        out += QStringView(statement).mid(at, m.begin - at);
        out += placeholder(int(names.indexOf(m.name)) + 1);
        at = m.end;
    }
    out += QStringView(statement).mid(at);
    return out;
}

QVariantList valuesInOrder(const Binds& binds)
{
    QVariantList out;
    for (const QString& name : binds.names()) {
        const BindValue* v = binds.valueOf(name);
        // A name without a value still takes its place as a null, which keeps the later values in
        // step with their placeholders.
        out.append(v ? bindVariant(*v) : QVariant());
    }
    return out;
}

}  // namespace db
