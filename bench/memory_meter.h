#pragma once
// The growth of this process's peak resident memory over one operation. The kernel's peak is reset
// at start() (/proc/self/clear_refs), so what the process touched before, such as start-up, does not
// hide the operation's own peak.
#include <QtGlobal>

class MemoryMeter {
public:
    void start();
    // Peak resident size since start() minus the resident size at start(), in KiB.
    qint64 peakGrowthKb() const;
    // Whether start() could reset the peak; without it the growth counts from the earlier peak.
    bool peakWasReset() const { return m_reset; }

private:
    static qint64 statusKb(const char* field);

    qint64 m_baselineKb = 0;
    bool m_reset = false;
};
