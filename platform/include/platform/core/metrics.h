// System metrics: the fixed sizes of window parts and drag thresholds the program lays out by.
#pragma once

enum SystemMetric {
    SM_CXFRAME,   // sizing border width
    SM_CYFRAME,   // sizing border height
    SM_CXSIZE,    // caption button width
    SM_CYSIZE,    // caption button height
    SM_CXDRAG,    // horizontal distance before a press becomes a drag
    SM_CYDRAG,    // vertical distance before a press becomes a drag
    SM_COUNT
};

// One table for the whole program, in pixels.
inline int GetSystemMetrics(SystemMetric m)
{
    static const int table[SM_COUNT] = {4, 4, 18, 18, 4, 4};
    return m >= 0 && m < SM_COUNT ? table[m] : 0;
}
