/**
 * @file palvex/ports/ports_api.h
 * @brief Visibility of the palvex_ports library's functions and classes.
 */
#ifndef PALVEX_PORTS_PORTS_API_H
#define PALVEX_PORTS_PORTS_API_H

/**
 * @def PALVEX_PORTS_API
 * @ingroup palvex_ports
 * Visibility of what the palvex_ports library exports: default visibility, or nothing when
 * `PALVEX_PORTS_STATIC` is defined (the library linked statically).
 */
#if defined(PALVEX_PORTS_STATIC)
#define PALVEX_PORTS_API
#else
#define PALVEX_PORTS_API __attribute__((visibility("default")))
#endif

#endif /* PALVEX_PORTS_PORTS_API_H */
