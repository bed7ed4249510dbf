#pragma once
// Bytes of a column's texts, in chunks that are never moved: growing never copies what is stored
// (a single growing buffer would copy it again and again, and touch twice the memory). A text is
// found by a 32-bit address: the chunk number in the high bits, the position in the chunk in the
// low bits. Chunks start small and double up to 2 MiB, so small grids stay small; a text longer
// than that gets a chunk of its own.
#include "platform/grid/pod_array.h"

#include <QtGlobal>
#include <string_view>
#include <vector>

namespace grid {

class TextArena {
public:
    // Stores bytes and gives their address; false (nothing stored) when the arena is full.
    bool append(std::string_view bytes, quint32& address);
    std::string_view view(quint32 address, quint32 length) const
    {
        if (length == 0)
            return {};
        return { m_chunks[address >> kPositionBits].data() + (address & kPositionMask), length };
    }
    // Whether bytes more, however they are cut into texts, surely fit.
    bool hasRoomFor(size_t bytes) const
    {
        // Two chunks in a row hold at least a full chunk's bytes; the first few are small.
        return m_chunks.size() + 2 * (bytes / kMaxChunk) + 16 <= kMaxChunks;
    }
    qint64 memoryBytes() const;

private:
    static constexpr int kPositionBits = 21;
    static constexpr quint32 kPositionMask = (quint32(1) << kPositionBits) - 1;
    static constexpr size_t kMaxChunk = size_t(1) << kPositionBits;
    static constexpr size_t kFirstChunk = 4096;
    static constexpr size_t kMaxChunks = size_t(1) << (32 - kPositionBits);

    std::vector<PodArray<char>> m_chunks;  // each filled up to the capacity it was made with
};

}  // namespace grid
