// The settings calls of the HTTP API as the page uses them: a backup downloaded, a profile
// or a backup checked against the printer (the diff) and then applied, on the simulated
// printer on a virtual clock.
#include <gtest/gtest.h>
#include <httplib.h>
#include <picojson.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "serve/server_rig.h"
#include "tasks/backup_file.h"

namespace palvex::serve {
namespace {

constexpr const char* kJsonType = "application/json";

// A missing member and one that is not a string both give an empty string, so a wrong answer shows
// up as a failed comparison and not as an exception from picojson.
std::string Text(const picojson::object& object, const std::string& key) {
  const auto member = object.find(key);
  return member != object.end() && member->second.is<std::string>()
             ? member->second.get<std::string>()
             : std::string();
}

// Each key of an answer's report to its outcome.
std::map<std::string, std::string> KeyOutcomes(const picojson::object& answer) {
  std::map<std::string, std::string> outcomes;
  const auto report = answer.find("report");
  // An answer without a report, such as a refusal, gives an empty map, and the caller's comparison
  // then fails with a readable message.
  if (report == answer.end() || !report->second.is<picojson::object>()) return outcomes;
  for (const auto& key : report->second.get<picojson::object>().at("keys").get<picojson::array>()) {
    const auto& object = key.get<picojson::object>();
    outcomes[Text(object, "key")] = Text(object, "outcome");
  }
  return outcomes;
}

// Names are joined as in the block's path: "Logo" and "Header" become "Logo/Header". Unlike
// KeyOutcomes this one needs a report, as `at` throws without it, so check the status before
// calling it.
std::map<std::string, std::string> BlockOutcomes(const picojson::object& answer) {
  std::map<std::string, std::string> outcomes;
  const auto& report = answer.at("report").get<picojson::object>();
  for (const auto& block : report.at("blocks").get<picojson::array>()) {
    const auto& object = block.get<picojson::object>();
    outcomes[Text(object, "name1") + "/" + Text(object, "name2")] = Text(object, "outcome");
  }
  return outcomes;
}

// GoogleTest builds a new fixture for each test, so every test has its own server, simulated
// printer and session. That is why the tests can count on the starting values, such as Density
// "2", and may change settings and blocks without cleaning up.
class SettingsApi : public ::testing::Test {
 protected:
  SettingsApi() : rig(Settings()) { rig.StartSession(); }
  // Static because the constructor calls it before `rig` exists; tests that need another server
  // start from it too. The limit is small so that a body of some 5000 bytes goes over it while the
  // other uploads here stay below.
  static ServeSettings Settings() {
    ServeSettings settings = ServerRig::Loopback();
    settings.maxUpload = 4096;
    return settings;
  }

  httplib::Result Post(const std::string& path, const std::string& body) {
    return rig.Client().Post(path, rig.Page(), body, kJsonType);
  }
  // Reads the value back from the printer with a separate call, so a test does not rely on what
  // the apply answer claims. An unknown group makes picojson throw, while an unknown key gives an
  // empty string.
  std::string Device(const std::string& group, const std::string& key) {
    auto answer = rig.Client().Get("/api/device", rig.Page());
    EXPECT_TRUE(answer && answer->status == 200);
    auto device = Json(answer ? answer->body : "{}")["device"].get<picojson::object>();
    return Text(device[group].get<picojson::object>(), key);
  }
  // `names` is the path part, such as "Logo/Header". The ASSERTs need a void function and leave
  // only this helper, so after a failure the calling test still goes on.
  void PutBlock(const std::string& names, const std::string& bytes) {
    auto put =
        rig.Client().Put("/api/blocks/" + names, rig.Page(), bytes, "application/octet-stream");
    ASSERT_TRUE(put);
    ASSERT_EQ(200, put->status) << put->body;
  }
  // Returns the body as downloaded, ready to be posted back. It uses EXPECT because ASSERT cannot
  // be used in a function that returns a value.
  std::string Backup() {
    auto answer = rig.Client().Get("/api/backup", rig.Page());
    EXPECT_TRUE(answer);
    EXPECT_EQ(200, answer ? answer->status : 0) << (answer ? answer->body : "");
    return answer ? answer->body : "";
  }

  ServerRig rig;
};

TEST_F(SettingsApi, ABackupDownloadIsTheBackupFileWithItsBlocks) {
  // The length is given because the first byte is zero: without it the string would end there and
  // be empty. The bytes are not valid text either, so they show that a block passes through the
  // JSON file unchanged.
  PutBlock("Logo/Header", std::string("\x00\x01\xff", 3));
  auto answer = rig.Client().Get("/api/backup", rig.Page());
  ASSERT_TRUE(answer);
  ASSERT_EQ(200, answer->status) << answer->body;
  EXPECT_EQ("attachment; filename=\"backup_SIM00000001.json\"",
            answer->get_header_value("Content-Disposition"));
  std::string error;
  const auto backup = tasks::ParseBackup(answer->body, &error);
  ASSERT_TRUE(backup) << error;
  EXPECT_EQ("SIM00000001", backup->identity);
  EXPECT_EQ("sim", backup->port);
  EXPECT_FALSE(backup->created.empty());
  ASSERT_TRUE(backup->blocksSaved);
  ASSERT_EQ(1u, backup->blocks.size());
  EXPECT_EQ(tasks::Bytes({0x00, 0x01, 0xff}), backup->blocks[0].bytes);
}

TEST_F(SettingsApi, ACheckShowsTheDiffAndWritesNothingThenApplyWritesOnlyTheDiff) {
  // One key for each outcome: Density differs from the printer's "2", PaperWidth already is "80",
  // and the address is a protected key. The profile also mixes both spellings, a nested group and
  // a "Group/Key" path.
  const std::string profile =
      R"({"Setting":{"Density":"5","PaperWidth":"80"},"Interface/IPAddress":"10.0.0.9"})";
  auto check = Post("/api/settings/check", profile);
  ASSERT_TRUE(check);
  ASSERT_EQ(200, check->status) << check->body;
  auto checked = Json(check->body);
  EXPECT_EQ("profile", Text(checked, "kind"));
  const std::map<std::string, std::string> wouldBe{{"Interface/IPAddress", "protected"},
                                                   {"Setting/Density", "would-change"},
                                                   {"Setting/PaperWidth", "unchanged"}};
  // The whole map is compared, so a key reported beyond these three fails the test as well.
  EXPECT_EQ(wouldBe, KeyOutcomes(checked));
  EXPECT_EQ("2", Device("Setting", "Density")) << "a check writes nothing";

  // `identity` names the printer the check was made on; the apply goes ahead because it is the
  // same one.
  auto apply = Post("/api/settings/apply?identity=SIM00000001", profile);
  ASSERT_TRUE(apply);
  ASSERT_EQ(200, apply->status) << apply->body;
  auto applied = Json(apply->body);
  EXPECT_EQ("changed", KeyOutcomes(applied)["Setting/Density"]);
  EXPECT_EQ("protected", KeyOutcomes(applied)["Interface/IPAddress"]);
  EXPECT_TRUE(applied["report"].get<picojson::object>()["changed"].get<bool>());
  EXPECT_EQ("5", Device("Setting", "Density"));
  EXPECT_EQ("192.168.192.168", Device("Interface", "IPAddress"));

  // Density is "5" by now and the address is still held back, so nothing is left to write and
  // `changed` is false. Without `identity` the call is accepted too.
  auto again = Post("/api/settings/apply", profile);
  ASSERT_TRUE(again);
  auto second = Json(again->body);
  EXPECT_EQ("unchanged", KeyOutcomes(second)["Setting/Density"]);
  EXPECT_FALSE(second["report"].get<picojson::object>()["changed"].get<bool>());
}

TEST_F(SettingsApi, ProtectedKeysChangeOnlyWhenIncludedAndAreNamedInTheAnswer) {
  const std::string profile = R"({"Interface/IPAddress":"10.0.0.9"})";
  auto apply = Post("/api/settings/apply?includeProtected=1", profile);
  ASSERT_TRUE(apply);
  ASSERT_EQ(200, apply->status) << apply->body;
  auto applied = Json(apply->body);
  EXPECT_EQ("changed", KeyOutcomes(applied)["Interface/IPAddress"]);
  // The answer lists the protected keys that were changed, apart from the report, so the page can
  // name them.
  ASSERT_EQ(1u, applied["protectedChanges"].get<picojson::array>().size());
  EXPECT_EQ("Interface/IPAddress",
            applied["protectedChanges"].get<picojson::array>()[0].get<std::string>());
  EXPECT_EQ("10.0.0.9", Device("Interface", "IPAddress"));
}

TEST_F(SettingsApi, AnIdentityOtherThanTheOneCheckedLeavesThePrinterAlone) {
  // Density "7" would be a real change, so the "2" read at the end shows that the mismatch stopped
  // the write and not an empty diff.
  auto apply = Post("/api/settings/apply?identity=SIM99999999", R"({"Setting/Density":"7"})");
  ASSERT_TRUE(apply);
  EXPECT_EQ(409, apply->status) << apply->body;
  auto answer = Json(apply->body);
  EXPECT_NE(std::string::npos, Text(answer, "message").find("identity mismatch")) << apply->body;
  EXPECT_EQ("2", Device("Setting", "Density"));
}

TEST_F(SettingsApi, ABackupRestoresSettingsAndOnlyTheBlocksThatDiffer) {
  PutBlock("Logo/Header", "header bytes");
  PutBlock("Logo/Footer", "footer bytes");
  // Has to be taken before the changes below, as it holds the state the restore is measured
  // against.
  const std::string backup = Backup();
  // The printer drifts: a setting, one block changed in one byte, one block gone.
  ASSERT_EQ(200, Post("/api/device", R"({"Setting/Density":"8"})")->status);
  // Same length as the stored bytes, 12, so a comparison by size alone would miss the difference.
  PutBlock("Logo/Header", "header bytez");
  ASSERT_EQ(200, rig.Client().Delete("/api/blocks/Logo/Footer", rig.Page())->status);

  auto check = Post("/api/settings/check", backup);
  ASSERT_TRUE(check);
  ASSERT_EQ(200, check->status) << check->body;
  auto checked = Json(check->body);
  EXPECT_EQ("backup", Text(checked, "kind"));
  EXPECT_EQ("would-change", KeyOutcomes(checked)["Setting/Density"]);
  // A block with other bytes and a block that is gone get the same outcome, as both have to be
  // stored.
  EXPECT_EQ("would-store", BlockOutcomes(checked)["Logo/Header"]);
  EXPECT_EQ("would-store", BlockOutcomes(checked)["Logo/Footer"]);
  EXPECT_EQ("8", Device("Setting", "Density"));

  auto restore = Post("/api/settings/apply", backup);
  ASSERT_TRUE(restore);
  ASSERT_EQ(200, restore->status) << restore->body;
  auto restored = Json(restore->body);
  EXPECT_EQ("Restore", Text(restored, "operation"));
  EXPECT_EQ("changed", KeyOutcomes(restored)["Setting/Density"]);
  EXPECT_EQ("stored", BlockOutcomes(restored)["Logo/Header"]);
  EXPECT_EQ("2", Device("Setting", "Density"));
  auto header = rig.Client().Get("/api/blocks/Logo/Header", rig.Page());
  ASSERT_TRUE(header);
  EXPECT_EQ("header bytes", header->body);

  // The second apply also proves the first: Footer can only be "unchanged" if the restore had put
  // it back.
  auto again = Post("/api/settings/apply", backup);
  ASSERT_TRUE(again);
  auto second = Json(again->body);
  EXPECT_EQ("unchanged", BlockOutcomes(second)["Logo/Header"]);
  EXPECT_EQ("unchanged", BlockOutcomes(second)["Logo/Footer"]);
  EXPECT_FALSE(second["report"].get<picojson::object>()["changed"].get<bool>());
}

TEST_F(SettingsApi, AFailedWriteSaysWhichKeysWereNotApplied) {
  ServeSettings settings = Settings();
  // The simulated printer refuses the device info write, so the call gets as far as writing and
  // fails there, not at the checks before it.
  settings.simFaults.push_back(
      {palvex::sim::Fault::Kind::Refuse, palvex::sim::CommandKind::DeviceInfoWrite});
  // A second server, since the faults have to be in the settings before it is built. The fixture's
  // own server keeps running beside it on another free port.
  ServerRig refusing(settings);
  refusing.StartSession();
  auto apply = refusing.Client().Post("/api/settings/apply", refusing.Page(),
                                      R"({"Setting/Density":"7"})", kJsonType);
  ASSERT_TRUE(apply);
  EXPECT_EQ(409, apply->status) << apply->body;
  auto answer = Json(apply->body);
  EXPECT_EQ(PALVEX_ERROR_WRITE_REFUSED, Number(answer, "result"));
  EXPECT_EQ("failed", KeyOutcomes(answer)["Setting/Density"]);
  EXPECT_FALSE(Text(answer["report"].get<picojson::object>(), "error").empty());
}

TEST_F(SettingsApi, ASlowCallIsFetchedAtItsOperationWithItsReportOrItsFile) {
  ServeSettings settings = Settings();
  // No wait: a call answers 202 unless its job has ended before the route looks, which a
  // busy machine's scheduling may let happen now and then (then the answer is the call's).
  settings.answerWithin = std::chrono::milliseconds(0);
  ServerRig slow(settings);
  slow.StartSession();
  // Follows a 202 to its operation and waits there for the result; any other answer is passed on
  // as it is. Either way the caller gets the final answer, so the checks below hold whether or not
  // the job ended early.
  auto fetch = [&slow](httplib::Result started) {
    EXPECT_TRUE(started);
    if (!started || started->status != 202) return started;
    const std::string location = started->get_header_value("Location");
    EXPECT_EQ(0u, location.find("/api/operations/")) << location;
    return slow.Client().Get(location + "?wait=5", slow.Page());
  };
  auto apply = fetch(slow.Client().Post("/api/settings/apply", slow.Page(),
                                        R"({"Setting/Density":"7"})", kJsonType));
  ASSERT_TRUE(apply);
  ASSERT_EQ(200, apply->status) << apply->body;
  EXPECT_EQ("changed", KeyOutcomes(Json(apply->body))["Setting/Density"]);

  auto backup = fetch(slow.Client().Get("/api/backup", slow.Page()));
  ASSERT_TRUE(backup);
  ASSERT_EQ(200, backup->status) << backup->body;
  // The file fetched at the operation keeps its download header, as if the call had answered
  // directly.
  EXPECT_EQ(0u, backup->get_header_value("Content-Disposition").find("attachment"));
  EXPECT_TRUE(tasks::IsBackup(backup->body)) << backup->body;
}

// One row of the table below: an upload, and the status and words it has to be refused with.
struct RefusedUpload {
  const char* name;
  const char* path;
  // A string and not a pointer like the others, because one row builds its body at run time and a
  // pointer to that temporary would dangle.
  std::string body;
  int status;
  const char* words;  ///< in the answer's words or message
  const char* type = kJsonType;
};

class SettingsApiRefusal : public SettingsApi,
                           public ::testing::WithParamInterface<RefusedUpload> {};

TEST_P(SettingsApiRefusal, IsAnsweredInWordsAndChangesNothing) {
  const RefusedUpload& upload = GetParam();
  auto answer = rig.Client().Post(upload.path, rig.Page(), upload.body, upload.type);
  ASSERT_TRUE(answer);
  EXPECT_EQ(upload.status, answer->status) << answer->body;
  auto body = Json(answer->body);
  // A refusal may carry its text in either member, so both are searched.
  const std::string words = Text(body, "words") + " " + Text(body, "message");
  EXPECT_NE(std::string::npos, words.find(upload.words)) << answer->body;
  // Most rows would set Density or the address if they were accepted, so both are read back.
  EXPECT_EQ("2", Device("Setting", "Density"));
  EXPECT_EQ("192.168.192.168", Device("Interface", "IPAddress"));
}

// The form row is JSON that can also be read as a form: split at "&", its first key yields
// includeProtected=1, which would let the protected address change. It has to be refused for its
// content type, 415, before either reading counts. The last row holds 5000 digits against the
// fixture's limit of 4096 bytes. The names become part of the test names, so they have to be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Uploads, SettingsApiRefusal,
    ::testing::Values(
        RefusedUpload{"ANumberValue", "/api/settings/apply", R"({"Setting":{"Density":7}})", 400,
                      "the profile is refused"},
        RefusedUpload{"NoJsonObject", "/api/settings/check", "[1,2]", 400,
                      "the profile is refused"},
        RefusedUpload{"ABackupWithABadDigest", "/api/settings/apply",
                      R"({"palvexBackup":1,"settings":{},"blocks":[{"name1":"A","name2":"B",)"
                      R"("size":1,"sha256":"00","base64":"AA=="}]})",
                      400, "the backup is refused"},
        RefusedUpload{"AKeyPathThroughAValue", "/api/settings/apply",
                      R"({"Setting/Density/Level":"7"})", 400, "Setting/Density"},
        RefusedUpload{"AnUnknownFlag", "/api/settings/apply?includeProtected=yes",
                      R"({"Setting/Density":"7"})", 400, "includeProtected is 0 or 1"},
        RefusedUpload{"SentAsAForm", "/api/settings/apply",
                      R"({"&includeProtected=1&":"","Interface/IPAddress":"10.0.0.9"})", 415,
                      "application/json", "application/x-www-form-urlencoded"},
        RefusedUpload{"LargerThanTheUploadLimit", "/api/settings/apply",
                      R"({"Setting/Density":")" + std::string(5000, '7') + "\"}", 413,
                      "upload limit of 4096 bytes (palvex serve --max-upload)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace palvex::serve
