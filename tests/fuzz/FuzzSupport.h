#pragma once

// What the fuzz targets share: a scratch folder on /dev/shm made once per
// process for readers that take a path, and byte helpers.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace fuzzsupport {

// The process's scratch folder, made on first use and removed at exit.
inline const std::string& scratchDir()
{
    static const std::string dir = [] {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/talvo-fuzz-XXXXXX";
        if (!mkdtemp(&pattern[0]))
            std::abort();
        static std::string removed;
        removed = pattern;
        std::atexit([] { std::system(("rm -rf '" + removed + "'").c_str()); });
        return pattern;
    }();
    return dir;
}

// Writes the input to a file of the scratch folder and gives its path.
inline std::string writeScratch(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = scratchDir() + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (size && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
    return path;
}

inline std::string asString(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

} // namespace fuzzsupport
