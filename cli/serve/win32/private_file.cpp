// clang-format off: windows.h first, the security headers need its types.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include <memory>

#include "cli/serve/token_file.h"
#include "cli/serve/win32/system_words.h"

namespace palvex::serve {
namespace {

class OpenFile {
 public:
  // The path as the tool was given it, in the system's code page as its arguments are.
  explicit OpenFile(const std::string& path)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}
  ~OpenFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  HANDLE Handle() const { return handle_; }

 private:
  HANDLE handle_;
};

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
  BYTE buffer[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof buffer;
  return CreateWellKnownSid(type, nullptr, buffer, &size) && EqualSid(sid, buffer);
}

// An account as Windows names it ("Everyone", "DOMAIN\\user"), else its SID.
std::string NameOf(PSID sid) {
  char name[256], domain[256];
  DWORD nameSize = sizeof name, domainSize = sizeof domain;
  SID_NAME_USE use;
  if (LookupAccountSidA(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) {
    return domainSize > 0 && *domain ? std::string(domain) + "\\" + name : name;
  }
  char* text = nullptr;
  if (!ConvertSidToStringSidA(sid, &text)) return "another user or group";
  std::string who = text;
  LocalFree(text);
  return who;
}

// Who else the file's access list lets in: empty when only its owner, SYSTEM and the
// Administrators are, as ssh asks of a key on Windows. A file in the user's profile
// inherits such a list.
std::string OthersAllowed(HANDLE file) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return "its access list cannot be read";
  }
  std::unique_ptr<void, decltype(&LocalFree)> held(descriptor, LocalFree);
  if (dacl == nullptr) return "it has no access list: everyone";
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACE_HEADER* ace = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace))) return "its access list is unreadable";
    if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE || (ace->AceFlags & INHERIT_ONLY_ACE) != 0) {
      continue;
    }
    PSID sid = &reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
    if (EqualSid(sid, owner) || IsWellKnown(sid, WinLocalSystemSid) ||
        IsWellKnown(sid, WinBuiltinAdministratorsSid)) {
      continue;
    }
    return NameOf(sid);
  }
  return {};
}

}  // namespace

bool ReadPrivateFileStart(const std::string& path, size_t limit, std::string* text,
                          std::string* why) {
  OpenFile file(path);
  if (file.Handle() == INVALID_HANDLE_VALUE) {
    *why = "cannot be opened: " + SystemWords(GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION facts{};
  if (GetFileType(file.Handle()) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(file.Handle(), &facts) ||
      (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *why = "is not a regular file";
    return false;
  }
  const std::string others = OthersAllowed(file.Handle());
  if (!others.empty()) {
    *why = "may be used by other users (" + others +
           "); make it private: keep it in your profile folder, or icacls \"" + path +
           "\" /inheritance:r /grant:r %USERNAME%:F";
    return false;
  }
  char buffer[512];
  while (text->find('\n') == std::string::npos && text->size() < limit) {
    DWORD got = 0;
    if (!ReadFile(file.Handle(), buffer, sizeof buffer, &got, nullptr)) {
      *why = "cannot be read: " + SystemWords(GetLastError());
      return false;
    }
    if (got == 0) break;
    text->append(buffer, got);
  }
  return true;
}

}  // namespace palvex::serve
