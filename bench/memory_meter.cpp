#include "memory_meter.h"

#include <cstdio>
#include <cstring>

void MemoryMeter::start()
{
    // "5" resets the peak resident size to the current one (Linux 4.0 and later).
    m_reset = false;
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        m_reset = std::fputs("5", f) >= 0;
        m_reset = std::fclose(f) == 0 && m_reset;
    }
    m_baselineKb = statusKb("VmRSS:");
}

qint64 MemoryMeter::peakGrowthKb() const { return statusKb("VmHWM:") - m_baselineKb; }

qint64 MemoryMeter::statusKb(const char* field)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    qint64 kb = 0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, field, length) == 0) {
            kb = std::atoll(line + length);
            break;
        }
    }
    std::fclose(f);
    return kb;
}
