#include "platform/grid/text_arena.h"

#include <cstring>

namespace grid {

bool TextArena::append(std::string_view bytes, quint32& address)
{
    if (bytes.empty()) {
        address = 0;
        return true;
    }
    const bool fits = !m_chunks.empty() && m_sizes.back() - m_used >= bytes.size() && m_used <= kPositionMask;
    if (!fits) {
        if (m_chunks.size() >= kMaxChunks)
            return false;
        size_t size = m_sizes.empty() ? kFirstChunk : qMin(m_sizes.back() * 2, kMaxChunk);
        if (size < bytes.size())
            size = bytes.size();
        m_chunks.push_back(std::make_unique_for_overwrite<char[]>(size));
        m_sizes.push_back(size);
        m_used = 0;
    }
    address = (quint32(m_chunks.size() - 1) << kPositionBits) | quint32(m_used);
    std::memcpy(m_chunks.back().get() + m_used, bytes.data(), bytes.size());
    m_used += bytes.size();
    return true;
}

qint64 TextArena::memoryBytes() const
{
    qint64 bytes = qint64(m_chunks.capacity() * sizeof(void*) + m_sizes.capacity() * sizeof(size_t));
    for (size_t s : m_sizes)
        bytes += qint64(s);
    return bytes;
}

}  // namespace grid
