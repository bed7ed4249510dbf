#include "shell/program_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

void paintProgramIcon(QPainter& p, qreal s)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(s * 0.12, s * 0.18, s * 0.76, s * 0.70);
    const qreal lid = s * 0.22;  // the height of the drum's elliptic top and bottom
    const QColor side(28, 92, 160), top(86, 156, 222), line(14, 52, 96);

    QPainterPath drum;
    drum.moveTo(body.left(), body.top() + lid / 2);
    drum.lineTo(body.left(), body.bottom() - lid / 2);
    drum.arcTo(QRectF(body.left(), body.bottom() - lid, body.width(), lid), 180, 180);
    drum.lineTo(body.right(), body.top() + lid / 2);
    drum.arcTo(QRectF(body.left(), body.top(), body.width(), lid), 0, -180);
    p.setPen(QPen(line, qMax(1.0, s / 32)));
    p.setBrush(side);
    p.drawPath(drum);
    p.setBrush(top);
    p.drawEllipse(QRectF(body.left(), body.top(), body.width(), lid));

    QPen letter(Qt::white, qMax(1.5, s * 0.11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(letter);
    p.setBrush(Qt::NoBrush);
    const qreal top_y = body.top() + lid * 1.1, bottom_y = body.bottom() - lid * 0.55;
    p.drawPolyline(QPolygonF { QPointF(s * 0.32, top_y), QPointF(s * 0.5, bottom_y), QPointF(s * 0.68, top_y) });
}

namespace {

QPixmap drawn(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paintProgramIcon(p, size);
    return pixmap;
}

}  // namespace

QIcon programIcon()
{
    static const QIcon icon = [] {
        QIcon made;
        for (int size : { 16, 22, 24, 32, 48, 64, 128, 256 })
            made.addPixmap(drawn(size));
        return made;
    }();
    return icon;
}
