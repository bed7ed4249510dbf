#include "platform/grid/text_arena.h"

#include "platform/grid/pod_array.h"

#include <cstring>

namespace grid {

TextArena::TextArena(TextArena&& other) noexcept
    : m_chunks(std::move(other.m_chunks))
    , m_sizes(std::move(other.m_sizes))
    , m_used(other.m_used)
{
    other.m_chunks.clear();
    other.m_sizes.clear();
    other.m_used = 0;
}

TextArena& TextArena::operator=(TextArena&& other) noexcept
{
    if (this != &other) {
        releaseAll();
        std::swap(m_chunks, other.m_chunks);
        std::swap(m_sizes, other.m_sizes);
        std::swap(m_used, other.m_used);
    }
    return *this;
}

TextArena::~TextArena() { releaseAll(); }

void TextArena::releaseAll()
{
    for (size_t i = 0; i < m_chunks.size(); ++i)
        pod_memory::release(m_chunks[i], m_sizes[i]);
    m_chunks.clear();
    m_sizes.clear();
    m_used = 0;
}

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
        m_chunks.reserve(m_chunks.size() + 1);
        m_sizes.reserve(m_sizes.size() + 1);
        char* chunk = static_cast<char*>(pod_memory::allocate(size));
        if (!chunk)
            qBadAlloc();
        m_chunks.push_back(chunk);
        m_sizes.push_back(size);
        m_used = 0;
    }
    address = (quint32(m_chunks.size() - 1) << kPositionBits) | quint32(m_used);
    std::memcpy(m_chunks.back() + m_used, bytes.data(), bytes.size());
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
