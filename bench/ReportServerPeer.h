// The report server's stand-in (tests/transport/peers/report_server.py) on a loopback port for the run of a
// benchmark: started with its state folder and switches, stopped with the object.
#pragma once

#include "bench/SpawnQuiet.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace qs::bench {

class TReportServerPeer {
public:
    // state: the stand-in's folder (made when missing); scenarioJson: its switches.
    TReportServerPeer(const std::filesystem::path& state, const std::string& scenarioJson) : m_state(state)
    {
        std::filesystem::create_directories(state);
        std::ofstream(state / "scenario.json") << scenarioJson;
        const std::filesystem::path portFile = state / "port";
        std::filesystem::remove(portFile);
        m_pid = SpawnQuiet({"python3", std::string(QS_SOURCE_DIR) + "/tests/transport/peers/report_server.py",
                            "--state", state.string(), "--port-file", portFile.string()});
        for (int i = 0; i < 1000 && !std::filesystem::exists(portFile); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream(portFile) >> m_port;
        if (m_port == 0) throw std::runtime_error("the stand-in did not start");
    }
    ~TReportServerPeer()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    TReportServerPeer(const TReportServerPeer&) = delete;
    TReportServerPeer& operator=(const TReportServerPeer&) = delete;

    // "127.0.0.1:port", as the client's URL field takes it.
    std::string Url() const { return "127.0.0.1:" + std::to_string(m_port); }
    const std::filesystem::path& State() const noexcept { return m_state; }

private:
    std::filesystem::path m_state;
    pid_t m_pid = -1;
    int m_port = 0;
};

}  // namespace qs::bench
