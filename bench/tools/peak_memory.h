// The benchmark drivers' own peak memory. Read from /proc rather than taken from getrusage:
// a program started by fork and exec counts its parent's memory there.
#pragma once

#include <fstream>
#include <string>

namespace selvanto_bench {

// The peak resident set of this process in KB (VmHWM), -1 when /proc cannot tell.
inline long PeakResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

}  // namespace selvanto_bench
