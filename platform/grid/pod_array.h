#pragma once
// A growable array of plain values for the row store's columns. A grid fills its columns one row at
// a time without knowing how many rows will come, so a std::vector would copy each column every
// time it doubles, and touch fresh pages for every copy. Large arrays here live in their own memory
// mapping, which the kernel grows by moving page tables, never the values.
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace grid {

namespace pod_memory {
// Memory for an array of bytes: on Linux small blocks from malloc and large ones mapped
// (pod_memory_linux.cpp), elsewhere malloc alone (pod_memory_portable.cpp). grow() keeps the
// first `used` bytes. Both return nullptr when memory is out.
void* allocate(size_t bytes);
void* grow(void* block, size_t oldBytes, size_t newBytes, size_t used);
void release(void* block, size_t bytes);
// Has malloc hand what is freed back to the system as the process goes on. glibc raises its
// thresholds for mapping and for trimming each time a large block is freed, after which what a
// large grid and its retrieval leave in the connection worker's arena (the row batches it decoded)
// stays with the process for good, a few megabytes more at each window closed. Fixed thresholds
// keep them low. Once a process, from the first row store; nothing where there is no such setting.
void keepThresholdsFixed();
}  // namespace pod_memory

// Gives back an array's spare capacity, but only beyond half again its size: copying costs time and
// fresh memory. For PodArray and std::vector alike.
template <typename Array> void shrinkSlack(Array& array)
{
    if (array.capacity() > array.size() + array.size() / 2)
        array.shrink_to_fit();
}

template <typename T> class PodArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    PodArray() = default;
    PodArray(const PodArray&) = delete;
    PodArray& operator=(const PodArray&) = delete;
    PodArray(PodArray&& other) noexcept { swap(other); }
    PodArray& operator=(PodArray&& other) noexcept
    {
        PodArray gone(std::move(other));
        swap(gone);
        return *this;
    }
    ~PodArray() { pod_memory::release(m_data, m_capacity * sizeof(T)); }

    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    const T* data() const { return m_data; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }

    void push_back(T value)
    {
        if (m_size == m_capacity)
            reallocate(m_capacity ? m_capacity * 2 : 16);
        m_data[m_size++] = value;
    }
    void append(const T* values, size_t count)
    {
        if (count > m_capacity - m_size)
            reallocate(std::max(m_size + count, m_capacity * 2));
        std::memcpy(m_data + m_size, values, count * sizeof(T));
        m_size += count;
    }
    void reserve(size_t capacity)
    {
        if (capacity > m_capacity)
            reallocate(capacity);
    }
    void shrink_to_fit()
    {
        if (m_capacity > m_size)
            reallocate(m_size);
    }

private:
    void reallocate(size_t capacity)
    {
        if (capacity == 0) {
            pod_memory::release(m_data, m_capacity * sizeof(T));
            m_data = nullptr;
            m_capacity = 0;
            return;
        }
        void* block = m_data
            ? pod_memory::grow(m_data, m_capacity * sizeof(T), capacity * sizeof(T), m_size * sizeof(T))
            : pod_memory::allocate(capacity * sizeof(T));
        if (!block)
            qBadAlloc();
        m_data = static_cast<T*>(block);
        m_capacity = capacity;
    }
    void swap(PodArray& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    T* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

}  // namespace grid
