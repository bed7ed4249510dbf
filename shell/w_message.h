#pragma once
// The countdown warning: shows a title, a message and the seconds left, and ends the program when
// the count reaches zero unless the user presses Resume (or Esc). Non-modal.
#include "shell/n_cst_message.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <chrono>

class w_message : public QWidget {
    Q_OBJECT
public:
    explicit w_message(QWidget* parent = nullptr);
    ~w_message() override;

    // Length of one countdown step; tests shorten it.
    static std::chrono::milliseconds tickLength();
    static void setTickLength(std::chrono::milliseconds length);

    QLabel* st_time = nullptr;
    QPushButton* cb_no = nullptr;
    QLabel* st_1 = nullptr;
    n_cst_message_ref n_msg;
    int ii_time = 0;

    Q_INVOKABLE void ue_cancel();
    // One countdown step; the window's timer raises it every tickLength().
    Q_INVOKABLE void timer();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTimer m_timer;
};
