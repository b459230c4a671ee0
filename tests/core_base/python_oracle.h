#pragma once
// Runs a short script under Debian's /usr/bin/python3 (which has numpy and
// scipy) and returns the whitespace-separated numbers it prints.
#include <cstdio>
#include <string>
#include <vector>

namespace ZEVTest {

inline std::vector<double> runPythonNumbers(std::string const& script)
{
    std::string const path = std::string(ZEV_BINARY_DIR) + "/oracle_" + std::to_string(std::hash<std::string> {}(script)) + ".py";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs(script.c_str(), f);
        std::fclose(f);
    }
    std::vector<double> numbers;
    FILE* p = popen(("/usr/bin/python3 '" + path + "'").c_str(), "r");
    if (!p)
        return numbers;
    double v;
    while (std::fscanf(p, "%lf", &v) == 1)
        numbers.push_back(v);
    pclose(p);
    return numbers;
}

} // namespace ZEVTest
