/*
 * Passes what is written to a QIODevice on to a ChunkedOutput's buffer, and refuses reads.
 */
#include "platform/grid/export/buffer_device.h"

#include "platform/grid/export/chunked_output.h"

namespace grid {

BufferDevice::BufferDevice(ChunkedOutput& output)
    : m_output(output)
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 BufferDevice::readData(char*, qint64) { return -1; }

qint64 BufferDevice::writeData(const char* data, qint64 size)
{
    m_output.buffer().append(data, std::size_t(size));
    // The bytes count as written once buffered; -1 tells the writer that flushing failed.
    return m_output.flushIfFull() ? size : -1;
}

}  // namespace grid
