#pragma once

// Engine streams for the tests: written by the fixture writer from a JSON
// description, with the committed inputs as its files.

#include "../../document_test_support.h"
#include "batch/vectorgraphics/VgElements.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace enginetest {

namespace fs = boost::filesystem;

// The standard output of a command, with its raw wait status.
inline std::string capture(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.append(buffer, n);
    const int result = pclose(pipe);
    if (status)
        *status = result;
    return out;
}

inline fs::path dataDir()
{
    return fs::path(TALVO_SOURCE_DIR) / "tests" / "data" / "engine";
}

inline std::string readBytes(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the stream the description asks for to output; a failure of the
// writer fails the test.
inline void makeStream(const std::string& description, const fs::path& output)
{
    const fs::path json = output.string() + ".json";
    std::ofstream(json.string()) << description;
    const fs::path tool = fs::path(TALVO_SOURCE_DIR) / "tools" / "engine-stream" / "make_engine_stream.py";
    std::vector<std::string> words = {"python3", tool.string(), json.string(), output.string(), "--base",
                                      dataDir().string()};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    // posix_spawn, not system: forking a sanitised test process is slow.
    pid_t pid = 0;
    int status = -1;
    ASSERT_EQ(0, posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ)) << tool;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the fixture writer failed on " << json;
    fs::remove(json);
}

// The page's primitives as read, in filing order: class 0 of the
// vector-graphics model.
inline std::vector<const VectorGraphics::Primitives::VgPrimitive*> readPrimitives()
{
    std::vector<const VectorGraphics::Primitives::VgPrimitive*> read;
    const auto& raw =
        VectorGraphics::Base::VgBaseFactory<VectorGraphics::Primitives::VgPrimitiveClassManager>::create()->getClass(0);
    for (auto range = raw.primitives(); range.first != range.second; ++range.first)
        read.push_back(*range.first);
    return read;
}

} // namespace enginetest
