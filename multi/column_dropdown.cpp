#include "multi/column_dropdown.h"

#include "platform/grid/data_window.h"

column_dropdown::column_dropdown(QWidget* parent, const char* name)
    : QComboBox(parent)
{
    setObjectName(QString::fromLatin1(name));
}

void column_dropdown::ue_populate()
{
    if (!m_source)
        return;
    for (long row = 1; row <= m_source->rowCount(); ++row)
        addItem(m_source->getItem(row, QStringLiteral("es_name")).toString());
    // Nothing is chosen until the user chooses: a relation is never recorded by default.
    setCurrentIndex(-1);
}

void column_dropdown::selectText(const QString& text)
{
    const int index = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        setCurrentIndex(index);
}
