#pragma once
// A file written under a temporary name in its target folder and given its final name only when
// complete, for writers that open the file themselves by name (the PDF engine, libxlsxwriter) and
// so cannot use QSaveFile. Until commit() succeeds nothing exists under the final name; an earlier
// file of that name is replaced atomically.
#include "platform/runtime/result.h"

#include <QString>
#include <QTemporaryFile>
#include <memory>

namespace print {

class StagedFile {
public:
    StagedFile() = default;
    // Removes the temporary file unless committed.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Creates the (empty, closed) temporary file beside path; fails when the folder cannot take it.
    rt::Result create(const QString& path);
    QString tempPath() const;
    QString targetPath() const { return m_target; }
    // Renames the temporary file to the target. When that fails the temporary file is removed.
    rt::Result commit();
    void discard();

private:
    std::unique_ptr<QTemporaryFile> m_temp;
    QString m_target;
};

}  // namespace print
