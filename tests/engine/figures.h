// Figures of the long-running harnesses (kills, writes, soak levels): printed,
// and appended to $STACKWAY_FIGURES when set so the test command can show them.
#pragma once
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace sw::testing {

inline void ReportFigures(const std::string& line) {
    std::cout << line << std::endl;
    if (const char* f = std::getenv("STACKWAY_FIGURES"); f && *f)
        std::ofstream(f, std::ios::app) << line << "\n";
}

// A long run asked for in the environment (`NAME=1`), else the short default.
inline bool LongRun(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::string(v) != "0";
}

}  // namespace sw::testing
