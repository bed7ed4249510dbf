#pragma once
// File > Settings...: the program's settings in one dialog, each the key in vantorin.conf that the
// README names: the theme, the grids' font, whether statements are kept in the history, Oracle's
// client library and the logon's fallback alias. OK writes them and applies the theme and the font
// at once; the others count from the next logon or statement.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

class w_settings : public QDialog {
    Q_OBJECT
public:
    explicit w_settings(QWidget* parent = nullptr);

    QComboBox* ddlb_theme = nullptr;
    QFontComboBox* ddlb_gridfont = nullptr;
    QSpinBox* em_gridsize = nullptr;
    QCheckBox* cbx_history = nullptr;
    QLineEdit* sle_oracle_library = nullptr;
    QPushButton* cb_browse = nullptr;
    QLineEdit* sle_tns_alias = nullptr;
    QPushButton* cb_ok = nullptr;
    QPushButton* cb_cancel = nullptr;

    // Writes what the dialog shows and applies it; OK does this and closes.
    void save();
};
