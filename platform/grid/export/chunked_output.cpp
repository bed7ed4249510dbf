/*
 * Gathers a writer's bytes and sends them, in another encoding if asked, to a file that takes its
 * name only on commit(). open() comes first, then setEncoding() before the first flush, as the
 * byte order mark leads the first chunk. A write error sticks: later flushes write nothing and
 * answer false, and commit() then ends in abandon().
 */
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
        // A row is added before the size is tested, so a chunk may outgrow 1,048,576 bytes; the
        // extra quarter takes a last row of up to 262,144 bytes without moving the buffer.
        m_buffer.reserve(kChunkSize + kChunkSize / 4);
        return rt::Result::success();
    }
    return rt::Result::failure(
        QObject::tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
}

void ChunkedOutput::setEncoding(QStringConverter::Encoding encoding, bool bom)
{
    m_bom = bom;
    if (encoding == QStringConverter::Utf8) {
        m_fromUtf8.reset();
        m_encoder.reset();
        return;
    }
    m_fromUtf8.emplace(QStringConverter::Utf8);
    m_encoder.emplace(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
}

bool ChunkedOutput::flush()
{
    // UTF-8 goes out without an encoder, so its mark is put in by hand, once; an encoder writes
    // its own.
    if (m_bom && !m_encoder) {
        m_buffer.insert(0, "\xEF\xBB\xBF");
        m_bom = false;
    }
    QByteArray encoded;
    if (m_encoder) {
        encoded = m_encoder->encode(m_fromUtf8->decode(QByteArrayView(m_buffer.data(), qsizetype(m_buffer.size()))));
        m_buffer.clear();
    }
    // A short write is followed by another, which then says why the disk took no more.
    const char* data = m_encoder ? encoded.constData() : m_buffer.data();
    qint64 left = m_encoder ? qint64(encoded.size()) : qint64(m_buffer.size());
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
    // Read first, because cancel() works on the file again and may replace the error.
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
