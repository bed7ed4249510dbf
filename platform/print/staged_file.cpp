#include "platform/print/staged_file.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <filesystem>
#include <system_error>

namespace print {

StagedFile::~StagedFile() { discard(); }

rt::Result StagedFile::create(const QString& path)
{
    discard();
    const QFileInfo info(path);
    m_target = info.absoluteFilePath();
    // Hidden and in the same folder, so that the final rename never crosses file systems.
    m_temp = std::make_unique<QTemporaryFile>(
        info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!m_temp->open()) {
        const QString reason = m_temp->errorString();
        m_temp.reset();
        return rt::Result::failure(QObject::tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(m_target), reason));
    }
    m_temp->close();
    return rt::Result::success();
}

QString StagedFile::tempPath() const { return m_temp ? m_temp->fileName() : QString(); }

rt::Result StagedFile::commit()
{
    if (!m_temp)
        return rt::Result::failure(
            QObject::tr("Cannot write %1: the file was never started.").arg(QDir::toNativeSeparators(m_target)));
    // A temporary file is private to its owner; the result gets the permissions a new file (or
    // the file it replaces) would have.
    const QFileInfo existing(m_target);
    m_temp->setPermissions(existing.exists()
            ? existing.permissions()
            : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    std::error_code code;
    std::filesystem::rename(
        QFile::encodeName(m_temp->fileName()).toStdString(), QFile::encodeName(m_target).toStdString(), code);
    if (code) {
        discard();
        return rt::Result::failure(
            QObject::tr("Cannot write %1: %2")
                .arg(QDir::toNativeSeparators(m_target), QString::fromLocal8Bit(code.message())));
    }
    m_temp->setAutoRemove(false);
    m_temp.reset();
    return rt::Result::success();
}

void StagedFile::discard()
{
    if (m_temp)
        m_temp->remove();
    m_temp.reset();
}

}  // namespace print
