/**
 * @file palvex/ports/ports_api.h
 * @brief Visibility of the palvex_ports library's functions and classes.
 */
#ifndef PALVEX_PORTS_PORTS_API_H
#define PALVEX_PORTS_PORTS_API_H

/**
 * @def PALVEX_PORTS_API
 * @ingroup palvex_ports
 * Visibility of what the palvex_ports library exports: default visibility; on Windows
 * `__declspec(dllimport)` for a host of `palvex_ports.dll` (dllexport while the library
 * itself is built); nothing when `PALVEX_PORTS_STATIC` is defined (the library linked
 * statically).
 */
#if defined(PALVEX_PORTS_STATIC)
#define PALVEX_PORTS_API
#elif defined(_WIN32) && defined(PALVEX_PORTS_BUILD)
#define PALVEX_PORTS_API __declspec(dllexport)
#elif defined(_WIN32)
#define PALVEX_PORTS_API __declspec(dllimport)
#else
#define PALVEX_PORTS_API __attribute__((visibility("default")))
#endif

#endif /* PALVEX_PORTS_PORTS_API_H */
