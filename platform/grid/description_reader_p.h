#pragma once
// The line reader behind Description::parse. Kept apart so the public header stays a plain value.
#include "platform/grid/description.h"

#include <QList>
#include <QPair>
#include <QString>

namespace grid {

class DescriptionReader {
public:
    explicit DescriptionReader(const QString& text)
        : m_text(text)
    {
    }
    // Fills out; returns the error text, empty on success.
    QString read(Description& out);

private:
    using Properties = QList<QPair<QString, QString>>;

    QString readLine(const QString& line, Description& out);
    QString readElement(const QString& element, const QString& body, Description& out);
    QString readColumn(const QString& body, Description& out);
    // Reads "key=value key="quoted" ..." up to the closing parenthesis, which must end the line.
    QString readProperties(const QString& body, qsizetype pos, Properties& out);
    QString fail(const QString& message) const;

    const QString& m_text;
    int m_line = 0;
    bool m_seenRelease = false;
    bool m_seenStyle = false;
    bool m_seenTable = false;
    bool m_seenQuery = false;
};

}  // namespace grid
