/*
 * Pairs a successful WSAStartup for version 2.2 with one WSACleanup, and skips the cleanup when
 * the start failed.
 */
#include "ports/win32/winsock_session.h"

#include <winsock2.h>

namespace palvex::ports::detail {
namespace {

int Start() {
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data);
}

}  // namespace

WinsockSession::WinsockSession() : error_(Start()) {}

WinsockSession::~WinsockSession() {
  if (error_ == 0) WSACleanup();
}

}  // namespace palvex::ports::detail
