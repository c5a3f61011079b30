// A fresh temporary folder for benchmarks that write files, ending with "/".
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string BenchTempFolder()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "zakbench.XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr)
        std::abort();
    return tmpl + "/";
}

// A temporary folder that goes when its owner does (as a static: when the program ends).
struct TBenchFolder {
    std::string path = BenchTempFolder();
    ~TBenchFolder() { std::filesystem::remove_all(path); }
};
