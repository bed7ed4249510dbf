// libFuzzer entry: any bytes as a description must parse or fail with a text, never crash, and what
// parses must write and parse back to the same description.
#include "platform/grid/description.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const rt::ResultOf<grid::Description> first = grid::Description::parse(text);
    if (!first.ok())
        return 0;
    const rt::ResultOf<grid::Description> second = grid::Description::parse(first.value().toText());
    if (!second.ok() || !(first.value() == second.value()))
        std::abort();
    return 0;
}
