#pragma once
// A message carrier: title, text and a countdown time in seconds (0 stands for 60). Shared between
// the opener and the countdown window through a shared_ptr, so it is released exactly once, when
// neither holds it any more.
#include <QMetaType>
#include <QString>
#include <memory>

class n_cst_message {
public:
    void of_set_title(const QString& as_title) { is_title = as_title; }
    void of_set_message(const QString& as_msg) { is_message = as_msg; }
    void of_set_time(int ai_time) { i_time = ai_time; }
    QString of_get_title() const { return is_title; }
    QString of_get_message() const { return is_message; }
    int of_get_time() const { return i_time; }

private:
    QString is_title;
    QString is_message;
    int i_time = 0;
};

using n_cst_message_ref = std::shared_ptr<n_cst_message>;
Q_DECLARE_METATYPE(n_cst_message_ref)
