#pragma once
// The About box: the application's name and version, closed with OK.
#include <QDialog>
#include <QLabel>
#include <QPushButton>

class w_splash : public QDialog {
    Q_OBJECT
public:
    explicit w_splash(QWidget* parent = nullptr);

    QLabel* st_app = nullptr;
    QPushButton* cb_ok = nullptr;
};
