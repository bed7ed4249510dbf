#include "platform/runtime/sheets.h"

#include "platform/runtime/class_registry.h"

#include <QDialog>
#include <QPointer>

namespace rt {
namespace {
QPointer<QMdiArea> g_sheetArea;

QString classNameOf(const QWidget* widget) { return QString::fromLatin1(widget->metaObject()->className()); }

void placeCascaded(QMdiArea* area, QMdiSubWindow* sub)
{
    // Each designed-size sheet steps down and right from the last one, wrapping inside the area.
    static constexpr int kStep = 24;
    const auto subs = area->subWindowList(QMdiArea::CreationOrder);
    const int index = int(subs.size()) - 1;
    QPoint pos(kStep * (index % 10), kStep * (index % 10));
    // A step that would take the sheet's foot or right edge out of the area starts again at its corner.
    const QSize room = area->viewport()->size();
    if (pos.x() + sub->width() > room.width() || pos.y() + sub->height() > room.height())
        pos = QPoint(0, 0);
    sub->move(pos);
}
}  // namespace

void setSheetArea(QMdiArea* area) { g_sheetArea = area; }

bool anySheetOpen() { return g_sheetArea && !g_sheetArea->subWindowList().isEmpty(); }

QList<QWidget*> openSheets()
{
    QList<QWidget*> sheets;
    if (g_sheetArea)
        for (QMdiSubWindow* sub : g_sheetArea->subWindowList(QMdiArea::CreationOrder))
            if (sub->widget())
                sheets << sub->widget();
    return sheets;
}

QWidget* findSheet(QMdiArea* area, const QString& className)
{
    for (QMdiSubWindow* sub : area->subWindowList())
        if (sub->widget() && classNameOf(sub->widget()) == className)
            return sub->widget();
    return nullptr;
}

QWidget* activeSheet(QMdiArea* area)
{
    QMdiSubWindow* sub = area->activeSubWindow();
    if (!sub && !area->subWindowList().isEmpty())
        sub = area->currentSubWindow();
    return sub ? sub->widget() : nullptr;
}

QMdiArea* areaOf(const QWidget* sheet)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(sheet->parentWidget());
    return sub ? sub->mdiArea() : nullptr;
}

void closeSheet(QWidget* sheet)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(sheet->parentWidget()))
        sub->close();
    else
        sheet->close();
}

namespace {
const char* const kClosingLater = "vt_closing_later";
}  // namespace

void setClosingLater(QWidget* sheet, bool later) { sheet->setProperty(kClosingLater, later); }

bool isClosingLater(const QWidget* sheet) { return sheet->property(kClosingLater).toBool(); }

QWidget* openSheet(
    QMdiArea* area, const QString& className, const QVariant& parm, Arrangement arrangement, Instances instances)
{
    if (instances == Instances::Single) {
        if (QWidget* open = findSheet(area, className)) {
            auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget());
            if (sub) {
                sub->showNormal();
                area->setActiveSubWindow(sub);
            }
            return open;
        }
    }
    message().powerObjectParm = parm;
    QWidget* window = ClassRegistry::instance().create(className);
    message().powerObjectParm.clear();
    if (!window)
        return nullptr;
    QMdiSubWindow* sub = area->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    if (arrangement == Arrangement::Layered) {
        sub->showMaximized();
    } else {
        // The designed size: what the window set for itself, else what its layout asks for.
        const QSize designed = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
        QSize size = designed.expandedTo(window->minimumSizeHint()) + QSize(8, 32);
        // Never larger than the area it opens in (a large font makes the designed size grow): its
        // buttons at the foot stay on the screen, and the sheet's layout fits itself in.
        const QSize room = area->viewport()->size();
        if (room.width() > 0 && room.height() > 0)
            size = size.boundedTo(room);
        sub->resize(size);
        placeCascaded(area, sub);
        sub->show();
    }
    area->setActiveSubWindow(sub);
    return window;
}

bool openModal(const QString& className, const QVariant& parm, QWidget* parent)
{
    // Empties stringParm as well, so a value left by an earlier dialog cannot pass for this one's
    // result.
    message().clear();
    message().powerObjectParm = parm;
    QPointer<QWidget> window = ClassRegistry::instance().create(className, parent);
    message().powerObjectParm.clear();
    if (!window)
        return false;
    if (auto* dialog = qobject_cast<QDialog*>(window.data())) {
        // Blocks until the dialog closes. The registry set WA_DeleteOnClose, so window must not be
        // used afterwards; the other branch returns with its window still open.
        dialog->exec();
    } else {
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
    }
    return true;
}

}  // namespace rt
