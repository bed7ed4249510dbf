#include "platform/grid/export/chunked_output.h"

#include <QDir>
#include <QObject>

namespace grid {

ChunkedOutput::ChunkedOutput(const QString& path)
    : m_path(path)
    , m_file(path)
{
}

bool ChunkedOutput::open(QString& error)
{
    if (m_file.open(QIODevice::WriteOnly)) {
        m_buffer.reserve(kChunkSize + kChunkSize / 4);
        return true;
    }
    error = QObject::tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(m_path), m_file.errorString());
    return false;
}

bool ChunkedOutput::flush()
{
    if (m_failed)
        return false;
    if (!m_buffer.empty() && m_file.write(m_buffer.data(), qint64(m_buffer.size())) != qint64(m_buffer.size()))
        m_failed = true;
    m_buffer.clear();
    return !m_failed;
}

bool ChunkedOutput::commit(QString& error)
{
    if (flush() && m_file.commit())
        return true;
    abandon(error);
    return false;
}

void ChunkedOutput::abandon(QString& error)
{
    error = QObject::tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(m_path), m_file.errorString());
    cancel();
}

void ChunkedOutput::cancel()
{
    m_buffer.clear();
    if (m_file.isOpen()) {
        // A cancelled save file discards its temporary file on commit.
        m_file.cancelWriting();
        m_file.commit();
    }
}

}  // namespace grid
