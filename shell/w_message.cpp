#include "shell/w_message.h"

#include "platform/runtime/runtime.h"

#include <QKeyEvent>

VT_REGISTER_WINDOW(w_message);

namespace {
std::chrono::milliseconds g_tick { 1000 };
constexpr int kDefaultSeconds = 60;
}  // namespace

std::chrono::milliseconds w_message::tickLength() { return g_tick; }
void w_message::setTickLength(std::chrono::milliseconds length) { g_tick = length; }

w_message::w_message(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("w_message"));
    setAutoFillBackground(true);
    // A warning's colours from the theme's own pair for notes (a tooltip's), readable in a light
    // and a dark theme alike.
    QPalette warning = palette();
    warning.setColor(QPalette::Window, warning.color(QPalette::ToolTipBase));
    warning.setColor(QPalette::WindowText, warning.color(QPalette::ToolTipText));
    setPalette(warning);
    setFixedSize(450, 150);

    st_time = new QLabel(this);
    st_time->setObjectName(QStringLiteral("st_time"));
    st_time->setGeometry(60, 17, 170, 18);
    st_time->setAccessibleDescription(tr("Seconds left"));

    cb_no = new QPushButton(tr("&Resume"), this);
    cb_no->setObjectName(QStringLiteral("cb_no"));
    cb_no->setGeometry(340, 14, 80, 24);
    connect(cb_no, &QPushButton::clicked, this, [this] { rt::raise(this, "ue_cancel"); });

    st_1 = new QLabel(this);
    st_1->setObjectName(QStringLiteral("st_1"));
    st_1->setFrameShape(QFrame::Box);
    st_1->setGeometry(15, 54, 420, 66);
    st_1->setWordWrap(true);
    st_1->setAccessibleDescription(tr("Warning"));

    // Open handling: copy everything out of the carrier, so the opener may let go of it at once.
    n_msg = rt::message().take<n_cst_message_ref>();
    if (!n_msg)
        n_msg = std::make_shared<n_cst_message>();
    setWindowTitle(n_msg->of_get_title());
    st_1->setText(n_msg->of_get_message());
    st_1->setAccessibleName(st_1->text());
    ii_time = n_msg->of_get_time();
    if (ii_time == 0)
        ii_time = kDefaultSeconds;
    connect(&m_timer, &QTimer::timeout, this, &w_message::timer);
    m_timer.start(g_tick);
    cb_no->setFocus();
}

w_message::~w_message() { n_msg.reset(); }

void w_message::timer()
{
    --ii_time;
    st_time->setText(QString::number(ii_time) + tr(" seconds left"));
    st_time->setAccessibleName(st_time->text());
    if (ii_time == 0) {
        m_timer.stop();
        rt::endProgram();
    }
}

void w_message::ue_cancel()
{
    m_timer.stop();
    close();
}

void w_message::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        cb_no->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
