/*
 * Lays a coloured label across the top of a host widget and makes room by enlarging the host's top
 * contents margin. Setting a text updates colours and margin, then positions the strip; an event
 * filter repeats the positioning when the host is resized or shown.
 */
#include "platform/runtime/band.h"

#include <QEvent>

namespace rt {

Band::Band(QWidget* host)
    : QLabel(host)
{
    setObjectName(QStringLiteral("environment_band"));
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    hide();
    host->installEventFilter(this);
}

Band* Band::of(const QWidget* host)
{
    return host ? host->findChild<Band*>(QStringLiteral("environment_band"), Qt::FindDirectChildrenOnly) : nullptr;
}

QColor Band::textOn(const QColor& colour)
{
    // Relative luminance as the sRGB weights give it: light colours take black text.
    const double luminance = 0.2126 * colour.redF() + 0.7152 * colour.greenF() + 0.0722 * colour.blueF();
    // Pure yellow gives 0.2126 + 0.7152 = 0.9278 and takes black; pure blue gives 0.0722 and takes
    // white.
    return luminance > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

void Band::set(const QString& text, const QColor& colour)
{
    m_colour = text.isEmpty() ? QColor() : colour;
    setText(text);
    setAccessibleName(text);
    setAccessibleDescription(text.isEmpty() ? QString() : tr("Environment"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, textOn(colour));
    setPalette(palette);
    QWidget* host = parentWidget();
    const int wanted = text.isEmpty() ? 0 : sizeHint().height() + 4;
    if (wanted != m_margin) {
        // Swaps only the band's own share: a host margin of 9 with a band of 24 becomes 9 - 0 + 24
        // = 33, and hiding it gives 33 - 24 + 0 = 9.
        QMargins margins = host->contentsMargins();
        margins.setTop(margins.top() - m_margin + wanted);
        m_margin = wanted;
        host->setContentsMargins(margins);
    }
    setVisible(!text.isEmpty());
    place();
}

bool Band::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    // The host still has to handle the event itself.
    return false;
}

void Band::place()
{
    if (QWidget* host = parentWidget())
        setGeometry(0, 0, host->width(), m_margin);
    raise();
}

}  // namespace rt
