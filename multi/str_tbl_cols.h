#pragma once
// The relation record: a master table, its related tables by position and, at the same position,
// the relation text "related column = master column", plus the slot the queries run on. A value,
// copied when it is handed to the monitor. Table names are the catalog's; statements quote them.
#include "multi/string_array.h"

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
};
Q_DECLARE_METATYPE(str_tbl_cols)
