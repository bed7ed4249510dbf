// libFuzzer entry: any bytes as a description must parse or fail with a text, never crash, and what
// parses must write and parse back to the same description.
#include "platform/grid/description.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    grid::Description first;
    if (!grid::Description::parse(text, first).isEmpty())
        return 0;
    grid::Description second;
    if (!grid::Description::parse(first.toText(), second).isEmpty() || !(first == second))
        std::abort();
    return 0;
}
