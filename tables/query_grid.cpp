#include "tables/query_grid.h"

#include "connect/connection_slots.h"
#include "platform/grid/data_window.h"
#include "platform/grid/syntax_from_sql.h"
#include "platform/runtime/runtime.h"

namespace query_grid {
namespace {
void endFailedStep(const QString& title, const QString& text)
{
    rt::messageBox(title, text, { rt::Buttons::Ok, rt::Icon::Exclamation, {} });
    rt::setStatusText(QStringLiteral("Ready."));
    rt::setPointer(rt::Pointer::Normal);
}

void setCountText(QLabel* label, long value)
{
    label->setText(QString::number(value));
    label->setAccessibleName(label->text());
}
}  // namespace

bool build(grid::DataWindow* dw, const QString& slotName, const QString& sql, const QString& boxTitle)
{
    db::Connection* slot = sqlca_slots::byName(slotName);
    if (!slot) {
        dw->setTransObject(nullptr);
        (void)dw->create(QString());  // a blank description: no columns, nothing to fail
        return true;
    }
    QString error;
    const QString description = grid::syntaxFromSql(slot, sql, kStyle, error);
    if (!error.isEmpty()) {
        endFailedStep(boxTitle,
            QStringLiteral("SyntaxFromSQL errors: ") + error + QStringLiteral("\r\n")
                + QStringLiteral("Some columns are not presentable."));
        return false;
    }
    error = dw->create(description);
    if (!error.isEmpty()) {
        endFailedStep(boxTitle, QStringLiteral("Create datawindow errors: ") + error);
        return false;
    }
    dw->setTransObject(slot);
    return true;
}

int perRowRule(const Protocol& p, long row)
{
    if (*p.ib_stop)
        return 1;
    if (*p.ib_preview) {
        p.st_preview->show();
        if (row >= kPreviewRows)
            return 1;
        setCountText(p.st_retrieved, row);
        return 0;
    }
    p.st_preview->hide();
    setCountText(p.st_retrieved, row);
    return 0;
}

void installRowRule(const Protocol& protocol)
{
    protocol.dw_1->setRetrieveStartHandler([] { rt::setPointer(rt::Pointer::Busy); });
    protocol.dw_1->setRetrieveRowHandler([protocol](long row) { return perRowRule(protocol, row); });
    protocol.dw_1->setRetrieveEndHandler([](long) { rt::setPointer(rt::Pointer::Normal); });
}

void showCount(const Protocol& protocol, long rows) { setCountText(protocol.st_retrieved, rows); }

}  // namespace query_grid
