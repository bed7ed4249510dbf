#pragma once
// A file written under a temporary name in its target folder and given its final name only when
// complete, for writers that open the file themselves by name (the PDF engine, libxlsxwriter) and
// so cannot use QSaveFile. Until commit() succeeds nothing exists under the final name; an earlier
// file of that name is replaced atomically.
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

    // Creates the (empty, closed) temporary file beside path. False with error set when the folder
    // cannot take it.
    bool create(const QString& path, QString& error);
    QString tempPath() const;
    QString targetPath() const { return m_target; }
    // Renames the temporary file to the target. False with error set when that fails; the
    // temporary file is then removed.
    bool commit(QString& error);
    void discard();

private:
    std::unique_ptr<QTemporaryFile> m_temp;
    QString m_target;
};

}  // namespace print
