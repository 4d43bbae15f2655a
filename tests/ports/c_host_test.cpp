// A C program drives a whole Load through the C port API, against the simulated
// printer served over TCP on loopback. The program is started as its own process.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ports/port_session.h"
#include "sim/net/sim_server.h"

extern char** environ;

namespace {

// Runs `args` and returns its exit code; -1 when it did not end within `boundMs` (it is
// then killed).
int RunBounded(std::vector<std::string> args, int boundMs) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -2;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

TEST(CHostTest, LoadThroughTheCPortApiOverLoopback) {
  std::string error;
  auto server = palvex::sim::SimServer::Start(
      {},
      [](palvex::sim::SimPrinter& p, size_t) {
        p.SetDeviceDocument(R"({"FormatName":"QK-Form","Rev":"1","Printer":{"Model":"C-HOST"}})");
      },
      &error);
  ASSERT_TRUE(server) << error;
  const std::string uri = "tcp://127.0.0.1:" + std::to_string(server->Ports()[0]);
  EXPECT_EQ(0, RunBounded({PALVEX_C_LOAD_HOST, uri, "Printer/Model", "C-HOST"}, 30000));
}

TEST(CHostTest, LoadOnTheBuiltInSimulatedPrinter) {
  EXPECT_EQ(0, RunBounded({PALVEX_C_LOAD_HOST, "sim", "Printer/Model", "SIM-80"}, 30000));
}

TEST(CHostTest, NobodyListeningIsAPortFailureOfTheCHost) {
  const std::string uri = "tcp://127.0.0.1:" + std::to_string(port_tests::UnusedPort());
  EXPECT_EQ(3, RunBounded({PALVEX_C_LOAD_HOST, uri, "Printer/Model", "x"}, 30000));
}

}  // namespace
