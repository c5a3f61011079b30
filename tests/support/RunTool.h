// Runs the built zaktool program (no shell involved) and collects what it
// prints and how it exits.
#pragma once

#include "core/uCodePage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The child process is started with the test process's own environment.
extern char** environ;

namespace zaktest {

namespace fs = std::filesystem;

struct RunResult {
    // -1 stays when the program could not be started or did not exit normally.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Reads the whole file as raw bytes through ReadFileBytes.
inline std::string readAll(const fs::path& p)
{
    std::string bytes;
    ReadFileBytes(p.string(), bytes);
    return bytes;
}

// Starts zaktool with the arguments (no shell involved) and collects its output.
inline RunResult runTool(const std::vector<std::string>& args)
{
    const fs::path tmp = fs::temp_directory_path();
    // Output files are named after this process's id, so separate test processes never share them;
    // runs within one process reuse them and truncate.
    const std::string stem = "zaktool_run_" + std::to_string(::getpid());
    const fs::path outFile = tmp / (stem + ".out"), errFile = tmp / (stem + ".err");
    const std::string program = std::string(ZAK_BIN_DIR) + "/zaktool";

    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, descriptors 1 and 2 go to the two files, created with mode 0600 and emptied
    // first.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    RunResult r;
    // The program is started by its full path, with no PATH search and no shell.
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0) << "cannot start " << program;
    // When spawning fails, the test is marked failed and the result keeps exitCode -1 with empty
    // output.
    if (rc != 0)
        return r;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal reports -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readAll(outFile);
    r.err = readAll(errFile);
    // The temporary files are removed once both have been read.
    fs::remove(outFile);
    fs::remove(errFile);
    return r;
}


} // namespace zaktest
