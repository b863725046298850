// For tests: a fixture with a private X server of its own and a scratch
// folder, `work`, that it removes afterwards.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include "pc/window/tests/x_server.h"

namespace pc::window::testing {

class DesktopTest : public ::testing::Test {
protected:
    // name: the scratch folder's prefix under the temporary directory.
    explicit DesktopTest(std::string name) : name_(std::move(name)) {}

    void SetUp() override
    {
        work = std::filesystem::temp_directory_path() / (name_ + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work);
        std::string error;
        server = XServer::start(work, error);
        ASSERT_TRUE(server) << error;
        desktop.emplace(*server);
    }
    void TearDown() override
    {
        program.reset();
        server.reset();
        std::filesystem::remove_all(work);
    }

    // Whether the program's --trace=work/trace gains the line in time.
    bool trace_has(const std::string& line, std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) const
    {
        return wait_until([&] { return read_file(work / "trace").find(line + "\n") != std::string::npos; }, limit);
    }

    std::filesystem::path work;
    std::unique_ptr<XServer> server;
    std::optional<Desktop> desktop;
    std::unique_ptr<Process> program;

private:
    std::string name_;
};

} // namespace pc::window::testing
