#include "platform/grid/export/save_as_job.h"

#include "platform/grid/row_source.h"

#include <QDir>
#include <QLocale>

namespace grid {
namespace {
WriteJob::Display saveAsDisplay(const RowSource& rows, const SaveAsTarget& target)
{
    const qint64 total = rows.heldRowCount();
    const QString count = QLocale().toString(total);
    const QString path = QDir::toNativeSeparators(target.path);
    return { QStringLiteral("saveas_progress"), SaveAsJob::tr("Save As"),
        SaveAsJob::tr("Saving %1 rows to %2…").arg(count, path), total,
        SaveAsJob::tr("saving %1 rows to %2").arg(count, path) };
}
}  // namespace

SaveAsJob::SaveAsJob(const RowSource& rows, SaveAsTarget target, QWidget* parent, Finished finished)
    : WriteJob(
        saveAsDisplay(rows, target),
        [&rows, target](
            WriteProgress& progress) { return saveAs(rows, target.format, target.path, &progress, target.options); },
        parent, std::move(finished))
    , m_target(std::move(target))
{
}

}  // namespace grid
