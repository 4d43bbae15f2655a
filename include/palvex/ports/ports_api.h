/*
 * Visibility of the palvex_ports library's functions and classes.
 */
#ifndef PALVEX_PORTS_PORTS_API_H
#define PALVEX_PORTS_PORTS_API_H

#if defined(PALVEX_PORTS_STATIC)
#define PALVEX_PORTS_API
#else
#define PALVEX_PORTS_API __attribute__((visibility("default")))
#endif

#endif /* PALVEX_PORTS_PORTS_API_H */
