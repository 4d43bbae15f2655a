// What a served printer's record makes of its jobs: whether the printer was reached, its
// paper state, and the tallies by operation and result.
#include "cli/serve/printer_record.h"

#include <gtest/gtest.h>

#include <chrono>

namespace palvex::serve {
namespace {

using tasks::FailedAt;
using tasks::Readiness;

// Sets the result and the place of failure independently, because ContactOf depends on both: a job
// can carry PALVEX_SUCCESS and still have failed at Identity.
JobResult Ended(int32_t result, FailedAt at, uint64_t ms = 0) {
  JobResult job;
  job.outcome.result = result;
  job.outcome.at = at;
  job.outcome.ms = ms;
  return job;
}

struct ContactCase {
  const char* name;
  int32_t result;
  FailedAt at;
  Contact contact;
};

class ContactOfJob : public ::testing::TestWithParam<ContactCase> {};

TEST_P(ContactOfJob, SaysWhetherThePrinterAnswered) {
  EXPECT_EQ(GetParam().contact, ContactOf(Ended(GetParam().result, GetParam().at)));
}

// An error can still prove contact: a refusal or a "not found" is an answer from the printer. A
// time-out, a lost line or a malformed reply counts as not reached. Invalid arguments and an
// interrupted job say nothing either way, so they must not change what is known of the printer.
INSTANTIATE_TEST_SUITE_P(
    Results, ContactOfJob,
    ::testing::Values(
        ContactCase{"Success", PALVEX_SUCCESS, FailedAt::None, Contact::Reached},
        ContactCase{"Refused", PALVEX_ERROR_WRITE_REFUSED, FailedAt::Library, Contact::Reached},
        ContactCase{"NotFound", PALVEX_ERROR_NOT_FOUND, FailedAt::Library, Contact::Reached},
        ContactCase{"OtherIdentity", PALVEX_SUCCESS, FailedAt::Identity, Contact::Reached},
        ContactCase{"Silent", PALVEX_ERROR_TIMEOUT, FailedAt::Library, Contact::NotReached},
        ContactCase{"LineGone", PALVEX_ERROR_PORT_IO, FailedAt::Library, Contact::NotReached},
        ContactCase{"Garbage", PALVEX_ERROR_MALFORMED, FailedAt::Library, Contact::NotReached},
        ContactCase{"NoPort", PALVEX_ERROR_PORT_UNAVAILABLE, FailedAt::PortOpen,
                    Contact::NotReached},
        ContactCase{"Stopped", PALVEX_ERROR_PORT_ABORTED, FailedAt::Interrupted, Contact::NoNews},
        ContactCase{"SettingsRefused", PALVEX_ERROR_INVALID_ARGUMENT, FailedAt::Refused,
                    Contact::NoNews},
        ContactCase{"BadArgument", PALVEX_ERROR_INVALID_ARGUMENT, FailedAt::Library,
                    Contact::NoNews}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrinterRecord, ANotRunJobTellsNothing) {
  JobResult notRun;
  notRun.notRun = true;
  EXPECT_EQ(Contact::NoNews, ContactOf(notRun));
}

// The record's clock is a lambda over this rig's `now`, so a test moves time by changing that
// member. The rig must not be copied or moved, as the lambda would go on reading the old object.
struct RecordRig {
  std::chrono::system_clock::time_point now{std::chrono::seconds(1700000000)};
  PrinterRecord record{[this] { return now; }};
};

TEST(PrinterRecord, KeepsTheLastContactAndForgetsThePaperOfAPrinterNotReached) {
  RecordRig rig;
  EXPECT_FALSE(rig.record.HealthNow().reachable) << "nothing is known before the first job";
  rig.record.NoteJob("Status", Ended(PALVEX_SUCCESS, FailedAt::None));
  rig.record.NotePaper(Readiness::PaperNearEnd);
  // A copy of the time of contact, taken before the clock moves on, to compare with later.
  const auto reached = rig.now;
  rig.now += std::chrono::seconds(30);
  // A stop says nothing of the printer: what was seen stays.
  rig.record.NoteJob("Load", Ended(PALVEX_ERROR_PORT_ABORTED, FailedAt::Interrupted));
  PrinterRecord::Health health = rig.record.HealthNow();
  EXPECT_EQ(true, health.reachable);
  EXPECT_EQ(reached, health.lastContact);
  EXPECT_EQ(Readiness::PaperNearEnd, health.paper);

  rig.record.NoteJob("Load", Ended(PALVEX_ERROR_TIMEOUT, FailedAt::Library));
  health = rig.record.HealthNow();
  EXPECT_EQ(false, health.reachable);
  EXPECT_EQ(reached, health.lastContact) << "the last time it was reached stays";
  EXPECT_EQ(Readiness::Unknown, health.paper) << "a printer not reached is not seen";
  // The paper's time moves although the last contact's does not: it is the moment the state became
  // Unknown, 30 s after the contact.
  EXPECT_EQ(rig.now, health.paperAt);
}

// Four jobs make three tallies, as the key is the operation together with the result name. The two
// successes share one: 40 ms and 100 ms add up to 0.14 s. The time-out and the job that never ran
// each get their own.
TEST(PrinterRecord, TalliesByOperationAndResultWithTheirDurations) {
  RecordRig rig;
  rig.record.NoteJob("Load", Ended(PALVEX_SUCCESS, FailedAt::None, 40));
  rig.record.NoteJob("Load", Ended(PALVEX_SUCCESS, FailedAt::None, 100));
  rig.record.NoteJob("Load", Ended(PALVEX_ERROR_TIMEOUT, FailedAt::Library, 10000));
  JobResult notRun;
  notRun.notRun = true;
  rig.record.NoteJob("Load", notRun);
  const PrinterRecord::Tallies tallies = rig.record.TalliesNow();
  ASSERT_EQ(3u, tallies.size());
  const OperationTally& ok = tallies.at({"Load", "PALVEX_SUCCESS"});
  EXPECT_EQ(2u, ok.count);
  EXPECT_DOUBLE_EQ(0.14, ok.seconds);
  // Buckets count the durations at most their bound: 0.05 holds 40 ms, 0.1 holds both.
  EXPECT_EQ(1u, ok.in[0]);
  // The bound is inclusive and the buckets are cumulative: 100 ms falls exactly on 0.1 and is
  // counted there, together with the 40 ms already counted in the bucket before.
  EXPECT_EQ(2u, ok.in[1]);
  const OperationTally& late = tallies.at({"Load", "PALVEX_ERROR_TIMEOUT"});
  EXPECT_EQ(0u, late.in[6]) << "10 s is beyond the 5 s bucket";
  EXPECT_EQ(1u, late.in[7]) << "and within the 10 s one";
  // A job that never ran is filed under "not-run", not under the name of the result in its
  // untouched outcome, so it does not swell the count of 2 successes above.
  EXPECT_EQ(1u, tallies.at({"Load", "not-run"}).count);
}

}  // namespace
}  // namespace palvex::serve
