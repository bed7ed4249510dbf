#pragma once
// The relation record: a master table, its related tables by position and, at the same position,
// the relation text "related column = master column", plus the slot the queries run on. A value,
// copied when it is handed to the monitor. Table names are the catalog's; statements quote them.
#include "multi/string_array.h"

#include <QList>
#include <QMetaType>
#include <QString>

struct str_tbl_cols {
    QString s_tbl_master;
    string_array s_tables;
    // Declared with the record; nothing writes or reads them.
    string_array s_col_1;
    string_array s_col_2a;
    string_array s_col_2b;
    string_array s_col_2c;
    string_array s_col_2d;
    string_array s_relation;
    QString s_sqlca;
    // The two column names of each relation, at the same position, as the drop-downs held them.
    // Statements take the names from here, never from the relation text: a column named "k = x"
    // would split that text in the wrong place.
    string_array s_related_column;
    string_array s_master_column;

    // Records the relation of the related table at position: its text and both column names.
    void setRelation(int position, const QString& relatedColumn, const QString& masterColumn)
    {
        s_relation.set(position, relatedColumn + QStringLiteral(" = ") + masterColumn);
        s_related_column.set(position, relatedColumn);
        s_master_column.set(position, masterColumn);
    }

    // Whether position holds a related table together with both columns of its relation.
    bool isRelated(int position) const
    {
        return !s_tables.at(position).isEmpty() && !s_related_column.at(position).isEmpty()
            && !s_master_column.at(position).isEmpty();
    }

    // The positions the monitor shows, ascending: a related table still without its relation (OK
    // pressed before both drop-downs were chosen) or removed again is skipped.
    QList<int> relatedPositions() const
    {
        QList<int> positions;
        for (const int position : s_tables.filledPositions())
            if (isRelated(position))
                positions.append(position);
        return positions;
    }
};
Q_DECLARE_METATYPE(str_tbl_cols)
