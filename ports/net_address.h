// A numeric host address in one written form, for telling that two addresses name the
// same printer. The system's part (posix/net_address.cpp, win32/net_address.cpp).
#ifndef PALVEX_PORTS_NET_ADDRESS_H
#define PALVEX_PORTS_NET_ADDRESS_H

#include <string>

namespace palvex::ports {

/// A numeric host as the connect reads it, in the one form inet_ntop writes ("10.0.0.1",
/// "[fe80::1%2]"; ::ffff:10.0.0.1 as 10.0.0.1); "" for a name.
std::string NumericHost(const std::string& host);

}  // namespace palvex::ports

#endif  // PALVEX_PORTS_NET_ADDRESS_H
