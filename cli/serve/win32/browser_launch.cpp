#include "cli/serve/browser_launch.h"

// clang-format off: windows.h first, shellapi.h needs its types.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
// clang-format on

#include <cstdint>
#include <stdexcept>

#include "cli/serve/random_token.h"
#include "cli/serve/win32/system_words.h"

namespace palvex::serve {
namespace {

std::wstring Wide(const std::string& text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(size > 0 ? size - 1 : 0, L'\0');
  if (size > 1) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], size);
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string text(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &text[0], size, nullptr, nullptr);
  return text;
}

// A folder name no other program can have taken beforehand.
std::wstring RandomName() {
  uint8_t bytes[8];
  SystemRandomBytes(bytes, sizeof bytes);
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring name = L"palvex-serve-";
  for (uint8_t byte : bytes) {
    name += kDigits[byte >> 4];
    name += kDigits[byte & 0x0F];
  }
  return name;
}

}  // namespace

// The user's temporary folder (%LOCALAPPDATA%\Temp) is in the user's profile: a folder
// made there inherits its access list, the user's own (with SYSTEM and the
// Administrators), as a folder of mode 0700 is on POSIX. The file is made new (never an
// existing one opened) in the new folder.
bool BrowserLaunch::WriteFile(const std::string& page) {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, base);
  if (length == 0 || length > MAX_PATH) {
    error_ = "cannot find the temporary folder";
    return false;
  }
  std::wstring folder;
  try {
    folder = std::wstring(base, length) + RandomName();
  } catch (const std::runtime_error& failure) {
    error_ = failure.what();
    return false;
  }
  if (!CreateDirectoryW(folder.c_str(), nullptr)) {
    error_ = "cannot make a private folder: " + SystemWords(GetLastError());
    return false;
  }
  folder_ = Narrow(folder);
  const std::wstring file = folder + L"\\open.html";
  const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error_ = "cannot write " + Narrow(file) + ": " + SystemWords(GetLastError());
    return false;
  }
  file_ = Narrow(file);
  DWORD done = 0;
  // One WriteFile takes a DWORD's length; the page (an address and a token) is far smaller.
  const bool fits = page.size() <= MAXDWORD;
  const bool written =
      fits && ::WriteFile(handle, page.data(), static_cast<DWORD>(page.size()), &done, nullptr) &&
      done == page.size();
  CloseHandle(handle);
  if (!written) error_ = "cannot write " + file_ + (fits ? "" : ": the page is too long");
  return written;
}

// The shell opens the file with the program set for it, or starts the program given with
// the file; neither is waited for.
void BrowserLaunch::Start(const std::string& program) {
  const std::wstring file = Wide(file_);
  const std::wstring quoted = L"\"" + file + L"\"";
  // The shell may hand the file to extensions that it starts through COM, which it expects
  // the calling thread to have initialised.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const HINSTANCE started = program.empty() ? ShellExecuteW(nullptr, L"open", file.c_str(), nullptr,
                                                            nullptr, SW_SHOWNORMAL)
                                            : ShellExecuteW(nullptr, L"open", Wide(program).c_str(),
                                                            quoted.c_str(), nullptr, SW_SHOWNORMAL);
  if (SUCCEEDED(com)) CoUninitialize();
  // Values up to 32 are the shell's error codes.
  if (reinterpret_cast<intptr_t>(started) <= 32) {
    error_ = "cannot start " + (program.empty() ? std::string("the browser") : program) +
             " (shell error " + std::to_string(reinterpret_cast<intptr_t>(started)) + ")";
  }
}

BrowserLaunch::~BrowserLaunch() {
  if (!file_.empty()) DeleteFileW(Wide(file_).c_str());
  if (!folder_.empty()) RemoveDirectoryW(Wide(folder_).c_str());
}

}  // namespace palvex::serve
