/*
 * Appends texts to the last chunk, opening a new one when the text does not fit whole; space left
 * in earlier chunks is not used again.
 */
#include "platform/grid/text_arena.h"

namespace grid {

bool TextArena::append(std::string_view bytes, quint32& address)
{
    if (bytes.empty()) {
        address = 0;
        return true;
    }
    // The start position must also fit in 21 bits, or it would spill into the chunk number.
    // Position 5 in chunk 1 gives 2097152 + 5.
    const bool fits = !m_chunks.empty() && m_chunks.back().capacity() - m_chunks.back().size() >= bytes.size()
        && m_chunks.back().size() <= kPositionMask;
    if (!fits) {
        if (m_chunks.size() >= kMaxChunks)
            return false;
        size_t size = m_chunks.empty() ? kFirstChunk : qMin(m_chunks.back().capacity() * 2, kMaxChunk);
        if (size < bytes.size())
            size = bytes.size();
        m_chunks.emplace_back().reserve(size);
    }
    PodArray<char>& chunk = m_chunks.back();
    address = (quint32(m_chunks.size() - 1) << kPositionBits) | quint32(chunk.size());
    chunk.append(bytes.data(), bytes.size());
    return true;
}

qint64 TextArena::memoryBytes() const
{
    qint64 bytes = qint64(m_chunks.capacity() * sizeof(PodArray<char>));
    for (const PodArray<char>& chunk : m_chunks)
        bytes += qint64(chunk.capacity());
    return bytes;
}

}  // namespace grid
