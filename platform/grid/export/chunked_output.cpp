#include "platform/grid/export/chunked_output.h"

#include <QDir>
#include <QObject>
#include <algorithm>

namespace grid {

ChunkedOutput::ChunkedOutput(const QString& path, WriteProgress* progress)
    : m_path(path)
    , m_progress(progress)
    , m_file(path)
{
}

rt::Result ChunkedOutput::open()
{
    // Unbuffered, so that a failed write (a full disk) is reported by the write that failed.
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_buffer.reserve(kChunkSize + kChunkSize / 4);
        return rt::Result::success();
    }
    return rt::Result::failure(
        QObject::tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
}

bool ChunkedOutput::flush()
{
    // A short write is followed by another, which then says why the disk took no more.
    const char* data = m_buffer.data();
    qint64 left = qint64(m_buffer.size());
    while (!m_failed && left > 0) {
        const qint64 written = m_file.write(data, left);
        m_failed = written <= 0;
        data += std::max<qint64>(written, 0);
        left -= std::max<qint64>(written, 0);
    }
    m_buffer.clear();
    return !m_failed;
}

rt::Result ChunkedOutput::commit()
{
    if (flush() && m_file.commit())
        return rt::Result::success();
    return abandon();
}

rt::Result ChunkedOutput::abandon()
{
    const QString reason = m_file.errorString();
    cancel();
    return rt::Result::failure(QObject::tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(m_path), reason));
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
