// Opening a session: what a failure to open says, and the trace of every port call.
#include "tasks/session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tasks/device_tasks.h"

namespace {

using palvex::tasks::FailedAt;
using palvex::tasks::Outcome;
using palvex::tasks::Session;
using palvex::tasks::SessionOptions;

// Sets just the port and the trace, so the tests run with the defaults of SessionOptions for
// everything else.
SessionOptions On(const std::string& port, const std::string& trace = "") {
  SessionOptions options;
  options.port = port;
  options.trace = trace;
  return options;
}

TEST(Session, AFailureToOpenSaysWhereItLies) {
  struct Row {
    const char* port;
    const char* trace;
    FailedAt at;
  };
  // Each row fails at one stage alone. The first two are refused for the address itself. The third
  // has an address that is accepted, but its folder does not exist, so the port cannot open. The
  // last uses the simulated port, which opens, so that the trace file is the one thing left to
  // fail.
  const Row rows[] = {
      {"nothing://here", "", FailedAt::Address},
      {"tcp://127.0.0.1:9100?colour=red", "", FailedAt::Address},
      {"file:/nonexistent/folder/lp0", "", FailedAt::PortOpen},
      {"sim", "/nonexistent/folder/trace.txt", FailedAt::LocalFile},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.port);
    // A fresh Outcome for each row, so that a failure left by the row before cannot satisfy the
    // checks.
    Outcome failure;
    EXPECT_EQ(nullptr, Session::Open(On(row.port, row.trace), &failure));
    EXPECT_EQ(row.at, failure.at);
    EXPECT_FALSE(failure.Ok());
    EXPECT_FALSE(failure.doing.empty());
  }
}

TEST(Session, APortThatCannotOpenNamesTheCallAndTheAddress) {
  Outcome failure;
  // The checks below read what a refused open wrote into failure, so the test ends here if a
  // session comes back.
  ASSERT_EQ(nullptr, Session::Open(On("file:/nonexistent/folder/lp0"), &failure));
  EXPECT_EQ("palvex_port_open", failure.call);
  EXPECT_EQ("opening port file:/nonexistent/folder/lp0", failure.doing);
  EXPECT_FALSE(failure.detail.empty());
}

TEST(Session, TheTraceRecordsThePortCallsOfATask) {
  // The file name is appended without a separator, which relies on TempDir() ending in one.
  const std::string trace = ::testing::TempDir() + "palvex_session_trace.txt";
  {
    // The block ends the session before the trace is read back, so the reading below does not
    // depend on a file still open for writing.
    Outcome failure;
    auto session = Session::Open(On("sim", trace), &failure);
    ASSERT_NE(nullptr, session) << failure.Line();
    std::string json;
    // Reading the device info takes a request and an answer, so one task is enough to put both
    // kinds of port call in the trace.
    ASSERT_TRUE(palvex::tasks::ReadDeviceInfo(*session, &json).Ok());
  }
  std::ifstream file(trace);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(std::string::npos, text.str().find("Write")) << text.str();
  EXPECT_NE(std::string::npos, text.str().find("Read")) << text.str();
}

TEST(Session, ATraceThatCannotBeWrittenFailsWithTheSystemsReason) {
  Outcome failure;
  // On Linux /dev/full can be opened but refuses each write with "no space left". The session
  // therefore opens, and the failure can show only once a call has been traced.
  auto session = Session::Open(On("sim", "/dev/full"), &failure);
  ASSERT_NE(nullptr, session) << failure.Line();
  EXPECT_TRUE(session->CheckTrace().Ok());  // nothing written yet
  std::string json;
  // The task itself succeeds although its trace is lost: the two results are kept apart, and a
  // caller learns of the trace through CheckTrace.
  ASSERT_TRUE(palvex::tasks::ReadDeviceInfo(*session, &json).Ok());
  const Outcome trace = session->CheckTrace();
  EXPECT_EQ(FailedAt::LocalFile, trace.at);
  EXPECT_EQ("cannot write the trace file /dev/full: No space left on device", trace.detail);

  // Here the file cannot even be created, so the failure comes from Open, with the same wording
  // but another system reason.
  ASSERT_EQ(nullptr, Session::Open(On("sim", "/nonexistent/folder/trace.txt"), &failure));
  EXPECT_EQ("cannot write the trace file /nonexistent/folder/trace.txt: No such file or directory",
            failure.detail);
}

TEST(Session, EveryWaitingCallGoesThroughTheCallRunner) {
  Outcome failure;
  auto session = Session::Open(On("sim"), &failure);
  ASSERT_NE(nullptr, session);
  std::string calls;
  // The runner stands around the library call: it has to run body and hand its result back, or the
  // task would go on with a wrong result. The name is noted before body runs, so the list is in
  // the order of starting.
  session->SetCallRunner([&calls](const std::string& call, const std::function<int32_t()>& body) {
    calls += call + ";";
    return body();
  });
  ASSERT_TRUE(palvex::tasks::WriteChanges(*session, {{"FormatName", "x"}}).Ok());
  // The ModeOut after Load confirms that the printer left the setting mode.
  EXPECT_EQ("Load;ModeOut;ModeIn;SetDeviceInfo;ModeOut;", calls);
}

}  // namespace
