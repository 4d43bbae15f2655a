#include "cli/serve/browser_launch.h"

namespace palvex::serve {
namespace {

// The address goes into an attribute and a script string: only its own characters (an
// address that palvex serve made, with a token of URL-safe characters) are let through.
bool PlainAddress(const std::string& address) {
  return address.find_first_not_of(
             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
             "0123456789-._~:/[]#=") == std::string::npos;
}

}  // namespace

BrowserLaunch::BrowserLaunch(const std::string& address, const std::string& program) {
  if (!PlainAddress(address)) {
    error_ = "the address has unexpected characters";
    return;
  }
  const std::string page =
      "<!doctype html><meta charset=\"utf-8\"><meta http-equiv=\"refresh\" "
      "content=\"0;url=" +
      address + "\"><title>palvex serve</title><a href=\"" + address +
      "\">Open the set-up page</a>\n";
  if (WriteFile(page)) Start(program);
}

}  // namespace palvex::serve
