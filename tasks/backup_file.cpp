/*
 * Turns a Backup into JSON text and back, and checks on the way in that the content is whole.
 * BackupJson stores each block as base64 with its size and SHA-256 digest; ParseBackup checks the
 * format number and the settings object, then has ParseBlocks decode the blocks and compare them
 * with both. The first defect ends the parse with a reason in `*error` and no Backup. BlockDigests
 * and BlockNamesOf stand beside this path: one prepares blocks for comparison, the other reads the
 * printer's own list, whose member names are capitalised unlike those of the backup.
 */
#include "tasks/backup_file.h"

#include <picojson.h>

#include "tasks/digest.h"
#include "tasks/json_text.h"

namespace palvex::tasks {
namespace {

using Object = picojson::object;

picojson::value Text(const std::string& text) { return picojson::value(ValidUtf8(text)); }

// Text that does not parse becomes JSON null. If that happens to the settings, ParseBackup refuses
// the resulting file, because it wants an object there.
picojson::value Parsed(const std::string& json) {
  picojson::value value;
  if (!picojson::parse(value, json).empty()) return {};
  return value;
}

// The size and digest describe the raw bytes, not the base64 text, so ParseBlock can compare them
// only after decoding. The size is a double because picojson keeps numbers that way.
picojson::value BlockEntry(const SavedBlock& block) {
  Object entry;
  entry["name1"] = Text(block.name.name1);
  entry["name2"] = Text(block.name.name2);
  entry["size"] = picojson::value(static_cast<double>(block.bytes.size()));
  entry["sha256"] = picojson::value(Sha256Hex(block.bytes));
  entry["base64"] = picojson::value(Base64Encode(block.bytes));
  return picojson::value(std::move(entry));
}

// Returns a pointer into `object`, valid while that object lives and is unchanged. A missing
// member and one that is not a string both give null.
const std::string* StringAt(const Object& object, const char* name) {
  const auto found = object.find(name);
  return found != object.end() && found->second.is<std::string>()
             ? &found->second.get<std::string>()
             : nullptr;
}

// Used for the descriptive members, whose absence or wrong type reads as empty text and does not
// make the backup unreadable.
std::string StringOr(const Object& object, const char* name) {
  const std::string* text = StringAt(object, name);
  return text ? *text : "";
}

// One block of the file, its bytes checked against its size and digest.
std::optional<SavedBlock> ParseBlock(const picojson::value& value, std::string* error) {
  if (!value.is<Object>()) {
    *error = "a block entry is not an object";
    return std::nullopt;
  }
  const Object& entry = value.get<Object>();
  const std::string *name1 = StringAt(entry, "name1"), *name2 = StringAt(entry, "name2");
  const std::string *sha256 = StringAt(entry, "sha256"), *base64 = StringAt(entry, "base64");
  if (!name1 || !name2 || !sha256 || !base64) {
    *error = "a block entry lacks name1, name2, sha256 or base64";
    return std::nullopt;
  }
  SavedBlock block{{*name1, *name2}, {}};
  auto bytes = Base64Decode(*base64);
  if (!bytes) {
    *error = "block " + block.name.Text() + ": its base64 text is not base64";
    return std::nullopt;
  }
  block.bytes = std::move(*bytes);
  // The size must be a JSON number equal to the decoded length: "QUJD" decodes to 3 bytes, so 3
  // passes while 4 or the string "3" is refused.
  const auto size = entry.find("size");
  if (size == entry.end() || !size->second.is<double>() ||
      size->second.get<double>() != static_cast<double>(block.bytes.size())) {
    *error = "block " + block.name.Text() + ": its size does not match its bytes";
    return std::nullopt;
  }
  // The digests are compared as text, so the file must spell its digest just as Sha256Hex does,
  // letter case included.
  if (Sha256Hex(block.bytes) != *sha256) {
    *error = "block " + block.name.Text() + ": its bytes do not match its SHA-256 digest";
    return std::nullopt;
  }
  return block;
}

bool ParseBlocks(const Object& root, Backup* backup, std::string* error) {
  const auto blocks = root.find("blocks");
  // A file without a blocks member is accepted and leaves the list empty; a member that is not an
  // array is refused.
  if (blocks == root.end()) return true;
  if (!blocks->second.is<picojson::array>()) {
    *error = "its blocks are not a list";
    return false;
  }
  for (const picojson::value& value : blocks->second.get<picojson::array>()) {
    auto block = ParseBlock(value, error);
    // One bad entry refuses the whole file. Blocks added before it stay in `*backup`, which
    // ParseBackup then discards.
    if (!block) return false;
    backup->blocks.push_back(std::move(*block));
  }
  return true;
}

}  // namespace

std::string BackupJson(const Backup& backup) {
  // picojson's object is an ordered map, so the members come out sorted by name, whatever the
  // order of the assignments below.
  Object root;
  root["palvexBackup"] = picojson::value(static_cast<double>(kBackupFormat));
  root["created"] = Text(backup.created);
  root["port"] = Text(backup.port);
  root["palvexVersion"] = Text(backup.version);
  root["identityKey"] = Text(backup.identityKey);
  root["identity"] = Text(backup.identity);
  root["settings"] = Parsed(backup.settings);
  root["blocksSaved"] = picojson::value(backup.blocksSaved);
  // The note and the block list are left out when empty; ParseBackup turns a missing member back
  // into an empty string, so the round trip keeps them.
  if (!backup.blocksNote.empty()) root["blocksNote"] = Text(backup.blocksNote);
  if (!backup.blockList.empty()) root["blockList"] = Parsed(backup.blockList);
  picojson::array blocks;
  for (const SavedBlock& block : backup.blocks) blocks.push_back(BlockEntry(block));
  root["blocks"] = picojson::value(std::move(blocks));
  return ValidUtf8(picojson::value(std::move(root)).serialize(true));
}

// Looks for the member alone and ignores its value, so a file of another format still counts as a
// backup and ParseBackup can then say why it is refused.
bool IsBackup(const std::string& text) {
  picojson::value value;
  return picojson::parse(value, text).empty() && value.is<Object>() &&
         value.get<Object>().count("palvexBackup") == 1;
}

std::optional<Backup> ParseBackup(const std::string& text, std::string* error) {
  picojson::value value;
  if (!picojson::parse(value, text).empty() || !value.is<Object>()) {
    *error = "not a JSON object";
    return std::nullopt;
  }
  // `root` and the iterators below refer into `value`, which must therefore stay alive and
  // unchanged until the Backup is filled.
  const Object& root = value.get<Object>();
  const auto format = root.find("palvexBackup");
  if (format == root.end() || !format->second.is<double>()) {
    *error = "not a palvex backup (no palvexBackup member)";
    return std::nullopt;
  }
  // The match is exact: with kBackupFormat at 1, a file with 2 or 1.5 is refused, and the message
  // names both formats.
  if (format->second.get<double>() != kBackupFormat) {
    *error = "a backup of format " + format->second.to_str() + "; this palvex reads format " +
             std::to_string(kBackupFormat);
    return std::nullopt;
  }
  const auto settings = root.find("settings");
  if (settings == root.end() || !settings->second.is<Object>()) {
    *error = "a backup without its settings object";
    return std::nullopt;
  }
  Backup backup;
  backup.created = StringOr(root, "created");
  backup.port = StringOr(root, "port");
  backup.version = StringOr(root, "palvexVersion");
  backup.identityKey = StringOr(root, "identityKey");
  backup.identity = StringOr(root, "identity");
  // Serialised again without indentation, so the text is compact however the file was laid out.
  backup.settings = settings->second.serialize();
  const auto saved = root.find("blocksSaved");
  // Anything but a JSON true, including a missing member, reads as not saved.
  backup.blocksSaved = saved != root.end() && saved->second.is<bool>() && saved->second.get<bool>();
  backup.blocksNote = StringOr(root, "blocksNote");
  const auto list = root.find("blockList");
  if (list != root.end()) backup.blockList = list->second.serialize();
  if (!ParseBlocks(root, &backup, error)) return std::nullopt;
  return backup;
}

Leaves BlockDigests(const Backup& backup) {
  Leaves digests;
  for (const SavedBlock& block : backup.blocks) {
    // Two blocks with the same joined name share one entry, and the later digest replaces the
    // earlier.
    digests[block.name.Text()] = JsonString(Sha256Hex(block.bytes));
  }
  return digests;
}

// All or nothing: one entry without both names rejects the list, so a caller does not take part of
// it for the whole. An empty Blocks array is valid and gives an empty vector, and the Size members
// are not looked at.
std::optional<std::vector<BlockName>> BlockNamesOf(const std::string& listJson) {
  picojson::value value;
  if (!picojson::parse(value, listJson).empty() || !value.is<Object>()) return std::nullopt;
  const Object& root = value.get<Object>();
  const auto blocks = root.find("Blocks");
  if (blocks == root.end() || !blocks->second.is<picojson::array>()) return std::nullopt;
  std::vector<BlockName> names;
  for (const picojson::value& entry : blocks->second.get<picojson::array>()) {
    if (!entry.is<Object>()) return std::nullopt;
    const std::string* name1 = StringAt(entry.get<Object>(), "Name1");
    const std::string* name2 = StringAt(entry.get<Object>(), "Name2");
    if (!name1 || !name2) return std::nullopt;
    names.push_back({*name1, *name2});
  }
  return names;
}

}  // namespace palvex::tasks
