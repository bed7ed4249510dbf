#include "platform/grid/pod_array.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace grid::pod_memory {

namespace {

// Below this a block comes from malloc, whose realloc is cheap at that size; above it a mapping of
// its own, which mremap grows without copying.
constexpr size_t kMappedFrom = size_t(256) << 10;

constexpr size_t kLargePage = size_t(2) << 20;

// Blocks from this size on are mapped, and a free leaving this much at an arena's top gives it back.
constexpr int kMallocThreshold = 1 << 20;

bool isMapped(size_t bytes) { return bytes >= kMappedFrom; }

size_t pageRounded(size_t bytes)
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// Blocks are filled row by row and read whole: large pages mean a fraction of the page faults.
void* adviseLargePages(void* block, size_t bytes)
{
    if (bytes >= kLargePage)
        madvise(block, pageRounded(bytes), MADV_HUGEPAGE);
    return block;
}

void* mapBlock(size_t bytes)
{
    void* block = mmap(nullptr, pageRounded(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : adviseLargePages(block, bytes);
}

void* moveBlock(void* block, size_t oldBytes, size_t newBytes, size_t used)
{
    void* moved = isMapped(newBytes) ? mapBlock(newBytes) : std::malloc(newBytes);
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, used < newBytes ? used : newBytes);
    release(block, oldBytes);
    return moved;
}

}  // namespace

void* allocate(size_t bytes) { return isMapped(bytes) ? mapBlock(bytes) : std::malloc(bytes); }

void* grow(void* block, size_t oldBytes, size_t newBytes, size_t used)
{
    if (!isMapped(oldBytes) && !isMapped(newBytes))
        return std::realloc(block, newBytes);
    if (isMapped(oldBytes) && isMapped(newBytes)) {
        void* moved = mremap(block, pageRounded(oldBytes), pageRounded(newBytes), MREMAP_MAYMOVE);
        return moved == MAP_FAILED ? nullptr : adviseLargePages(moved, newBytes);
    }
    return moveBlock(block, oldBytes, newBytes, used);
}

void release(void* block, size_t bytes)
{
    if (!block)
        return;
    if (isMapped(bytes))
        munmap(block, pageRounded(bytes));
    else
        std::free(block);
}

void keepThresholdsFixed()
{
    // Setting either threshold turns glibc's sliding ones off (mallopt(3)).
    static const bool fixed
        = mallopt(M_MMAP_THRESHOLD, kMallocThreshold) == 1 && mallopt(M_TRIM_THRESHOLD, kMallocThreshold) == 1;
    (void)fixed;
}

}  // namespace grid::pod_memory
