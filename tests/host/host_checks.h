/* Checks shared by the C hosts: each failed check prints where and what, and counts in
 * `failures`, which the host's main turns into its exit status. */
#ifndef PALVEX_TESTS_HOST_CHECKS_H
#define PALVEX_TESTS_HOST_CHECKS_H

#include <stdio.h>
#include <string.h>

/* Static, so each source file that includes this header has its own count; the checks and the main
   that reads it belong in the same file. */
static int failures = 0;

/* A failed check does not stop the test, so code that depends on the condition must test it
   itself. The do-while makes the macro a single statement. */
#define CHECK(condition)                                                      \
  do {                                                                        \
    if (!(condition)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      failures++;                                                             \
    }                                                                         \
  } while (0)

/* Both sides are widened to long long, so a uint32_t and an int compare by value, and each is
   evaluated once. An argument must not use the names e_ or a_, which would mean the macro's own
   variables. */
#define CHECK_EQ(expected, actual)                                                         \
  do {                                                                                     \
    long long e_ = (long long)(expected), a_ = (long long)(actual);                        \
    if (e_ != a_) {                                                                        \
      fprintf(stderr, "%s:%d: expected %lld, got %lld (%s)\n", __FILE__, __LINE__, e_, a_, \
              #actual);                                                                    \
      failures++;                                                                          \
    }                                                                                      \
  } while (0)

/* Both must be terminated strings, not null. A failure evaluates them again for the message, so
   they must have no side effects. */
#define CHECK_TEXT(expected, actual)                                                          \
  do {                                                                                        \
    if (strcmp((expected), (actual)) != 0) {                                                  \
      fprintf(stderr, "%s:%d: expected \"%s\", got \"%s\"\n", __FILE__, __LINE__, (expected), \
              (actual));                                                                      \
      failures++;                                                                             \
    }                                                                                         \
  } while (0)

#endif
