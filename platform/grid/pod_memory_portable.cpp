#include "platform/grid/pod_array.h"

#include <cstdlib>

// Where the system offers no growable mappings, blocks come from malloc alone: growing may copy,
// which costs time on very large grids but changes nothing of what the arrays hold.
namespace grid::pod_memory {

void* allocate(size_t bytes) { return std::malloc(bytes); }

void* grow(void* block, size_t, size_t newBytes, size_t) { return std::realloc(block, newBytes); }

void release(void* block, size_t) { std::free(block); }

void keepThresholdsFixed() { }

}  // namespace grid::pod_memory
