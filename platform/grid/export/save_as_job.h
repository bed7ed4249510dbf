#pragma once
// Save As on a thread of its own (see WriteJob): the progress dialog is "saveas_progress".
#include "platform/grid/export/save_as.h"
#include "platform/grid/export/write_job.h"

namespace grid {

class RowSource;

class SaveAsJob : public WriteJob {
    Q_OBJECT
public:
    // Starts writing rows at once (see WriteJob); rows must outlive the job.
    SaveAsJob(const RowSource& rows, SaveAsTarget target, QWidget* parent, Finished finished);
    const SaveAsTarget& target() const { return m_target; }

private:
    SaveAsTarget m_target;
};

}  // namespace grid
