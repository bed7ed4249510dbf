#pragma once
// How the platform's operations report a failure meant for the user (the grid facility, files and
// printing): every such operation answers a Result (or a ResultOf<T> when it also produces a value),
// which carries the sentence for the user. The compiler warns when a caller drops one unread; (void)
// says a caller has nothing to do on failure. Database calls answer db::Error, which also carries
// the database's code and state.
#include <QString>
#include <utility>

namespace rt {

class [[nodiscard]] Result {
public:
    static Result success() { return Result(); }
    // reason is a sentence for the user; a failure always has one.
    static Result failure(QString reason)
    {
        Result r;
        r.m_error = reason.isEmpty() ? QStringLiteral("The operation failed.") : std::move(reason);
        return r;
    }

    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }  // empty on success

private:
    QString m_error;
};

template <typename T> class [[nodiscard]] ResultOf {
public:
    ResultOf(T value)
        : m_value(std::move(value))
    {
    }
    ResultOf(Result failure)
        : m_result(std::move(failure))
    {
    }

    bool ok() const { return m_result.ok(); }
    const QString& error() const { return m_result.error(); }
    const T& value() const { return m_value; }  // default-constructed on failure

private:
    T m_value {};
    Result m_result;
};

}  // namespace rt
