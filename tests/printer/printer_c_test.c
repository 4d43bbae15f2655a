/* A plain-C host of palvex/printer.h on the shared library: every task against the built-in
 * simulated printer, and the failures with their error records. Exits 0 when all checks
 * pass; each failed check prints its line. */
#include <palvex/printer.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Drives the printer C API against the address "sim" and counts failed checks in one shared
   counter. One handle passes through the task functions in a fixed order, and they share the
   printer's state: DeviceTasks leaves the density at 5, ApplyTasks moves it to 4, and
   BackupRoundTrip expects that 4 on a second printer. Each task also reads the error record that
   its calls fill. OpenFailures and TraceAndStop run after the shared handle is closed and open
   their own. The counter decides the exit status at the end. */
static int failures = 0;

/* The do-while wrapper makes the check a single statement, so it also works in an unbraced branch.
   The condition is evaluated once, which lets a call with effects stand inside it. A failed check
   does not stop the test, so later lines must cope with a null result themselves. */
#define CHECK(condition)                                              \
  do {                                                                \
    if (!(condition)) {                                               \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                     \
    }                                                                 \
  } while (0)

/* The code returned, the record's copy of it and its name agree. */
static void CheckRecord(int32_t rc, const PalvexPrinterError *error, int32_t code,
                        const char *name) {
  /* Callers pass the API call itself as rc. Both arguments are evaluated before this body runs, so
     the record is already filled when it is read here, in whatever order the compiler evaluates
     them. */
  CHECK(rc == code);
  CHECK(error->code == code);
  CHECK(strcmp(error->name, name) == 0);
  /* The words are compared with the library's own text for the code, so a reworded message does
     not break the test. */
  CHECK(strcmp(error->words, palvex_result_text(code)) == 0);
}

/* Leaves Setting/Density at "5", the value that the first profile in ApplyTasks then changes. */
static void DeviceTasks(PalvexPrinter *printer) {
  PalvexPrinterError error;
  char *json = NULL;
  CheckRecord(palvex_printer_info(printer, 0, &json, &error), &error, PALVEX_SUCCESS,
              "PALVEX_SUCCESS");
  /* The pointer is tested first because strstr on a null pointer is undefined, and a failed check
     above does not end the function. */
  CHECK(json && strstr(json, "\"Model\":\"SIM-80\""));
  /* A success also writes the record: no place of failure, a successful mode exit and empty
     strings. One record can therefore be reused from call to call without stale text. */
  CHECK(error.at == PALVEX_PRINTER_AT_NONE && error.modeOut == PALVEX_SUCCESS);
  CHECK(error.call[0] == '\0' && error.doing[0] == '\0');
  palvex_printer_free(json);

  /* Keys and values pair up by index, and the count passed below covers both arrays. An empty
     string is a value to store here, unlike the null value refused in ArgumentFailures. */
  const char *keys[] = {"Setting/Density", "Setting/Buzzer"};
  const char *values[] = {"5", ""};
  CHECK(palvex_printer_set(printer, keys, values, 2, &error) == PALVEX_SUCCESS);
  const char *read[] = {"Setting/Density", "Setting/Buzzer", "Printer"};
  CHECK(palvex_printer_get(printer, read, 3, &json, &error) == PALVEX_SUCCESS);
  /* The nine characters compared cover both values and the opening brace of the third. Answers
     follow the order of the keys, and a key that names a group yields an object instead of a
     string. */
  CHECK(json && strncmp(json, "[\"5\",\"\",{", 9) == 0);
  palvex_printer_free(json);

  /* A key that names nothing: the record says which and what was being done. */
  const char *missing[] = {"Setting/Density", "Setting/Nothing"};
  /* A non-null marker, never dereferenced, so that the null found afterwards must have been
     written by the failing call. */
  json = (char *)1;
  CheckRecord(palvex_printer_get(printer, missing, 2, &json, &error), &error,
              PALVEX_ERROR_NOT_FOUND, "PALVEX_ERROR_NOT_FOUND");
  /* The first key can be read, yet one bad key gives no partial answer. */
  CHECK(json == NULL);
  CHECK(error.at == PALVEX_PRINTER_AT_LIBRARY);
  CHECK(strcmp(error.call, "GetValue") == 0);
  CHECK(strcmp(error.target, "Setting/Nothing") == 0);
  CHECK(strcmp(error.doing, "reading Setting/Nothing") == 0);
}

/* Stores, reads, lists and deletes LOGO/A, then uses the deleted name to provoke the read failure. */
static void BlockTasks(PalvexPrinter *printer) {
  PalvexPrinterError error;
  enum { kSize = 300000 }; /* over the first buffer of neither form: read once */
  uint8_t *bytes = malloc(kSize);
  /* The second term shifts each run of 256 bytes by one, so that a lost or repeated run shows.
     Index 1 gives 7, while index 257 gives 1799 + 1 = 1800, which is 8 as a byte. */
  for (size_t i = 0; i < kSize; ++i) bytes[i] = (uint8_t)(i * 7 + i / 256);
  CHECK(palvex_printer_write_block(printer, "LOGO", "A", bytes, kSize, 0, &error) ==
        PALVEX_SUCCESS);
  /* Both values of the raw flag must give back the same bytes. */
  for (int32_t raw = 0; raw < 2; ++raw) {
    uint8_t *data = NULL;
    size_t size = 0;
    CHECK(palvex_printer_read_block(printer, "LOGO", "A", raw, &data, &size, &error) ==
          PALVEX_SUCCESS);
    /* The size is compared first, so memcmp reads kSize bytes only when the library reported that
       many. */
    CHECK(size == kSize && data && memcmp(data, bytes, kSize) == 0);
    /* Buffers handed out by the library go back through its own free function; the test's own
       array below goes to free(). */
    palvex_printer_free(data);
  }
  free(bytes);
  char *json = NULL;
  CHECK(palvex_printer_blocks(printer, &json, &error) == PALVEX_SUCCESS);
  CHECK(json && strstr(json, "\"Name1\":\"LOGO\"") && strstr(json, "300000"));
  palvex_printer_free(json);
  CHECK(palvex_printer_delete_block(printer, "LOGO", "A", &error) == PALVEX_SUCCESS);

  /* Both outputs start with values that no failure should leave, which shows that the failed read
     clears the pointer and the size. */
  uint8_t *data = (uint8_t *)1;
  size_t size = 9;
  CheckRecord(palvex_printer_read_block(printer, "LOGO", "A", 0, &data, &size, &error), &error,
              PALVEX_ERROR_NO_DATA, "PALVEX_ERROR_NO_DATA");
  CHECK(data == NULL && size == 0);
  /* The record names the engine call that failed, not the printer function that made it, and the
     target joins both block names with a slash. */
  CHECK(strcmp(error.call, "GetBlockData") == 0);
  CHECK(strcmp(error.doing, "reading block LOGO/A") == 0);
  CHECK(strcmp(error.target, "LOGO/A") == 0);

  /* An empty block is the engine's argument failure, not stored. */
  CHECK(palvex_printer_write_block(printer, "E", "0", NULL, 0, 0, &error) ==
        PALVEX_ERROR_INVALID_ARGUMENT);
  /* The engine call is named here because the request got that far. A null name, or null bytes
     with a size of 1, is reported under palvex_printer_write_block in ArgumentFailures. */
  CHECK(strcmp(error.call, "SetBlockData") == 0);
}

/* Runs palvex_printer_apply(); returns its code and hands the report to *report. */
static int32_t Apply(PalvexPrinter *printer, const char *profile,
                     const PalvexPrinterApplyOptions *options, char **report,
                     PalvexPrinterError *error) {
  *report = NULL;
  /* A report can come with a failure code, as for the identity mismatch in ApplyTasks, so the
     caller frees it on both paths. */
  return palvex_printer_apply(printer, profile, options, report, error);
}

/* Expects the density "5" on entry and leaves it at "4"; the check and the refused profiles after
   the first apply must not move it. */
static void ApplyTasks(PalvexPrinter *printer) {
  PalvexPrinterError error;
  char *report = NULL;
  /* The profile mixes a nested object with a slash path, and both forms name keys. With no options
     the default patterns hold, so the density changes and the model is reported as protected. */
  const char *profile = "{\"Setting\":{\"Density\":\"4\"},\"Printer/Model\":\"X\"}";
  CHECK(Apply(printer, profile, NULL, &report, &error) == PALVEX_SUCCESS);
  /* A protected key does not make the run a failure: ok stays true. */
  CHECK(report && strstr(report, "\"changed\":true") && strstr(report, "\"ok\":true"));
  CHECK(report && strstr(report, "\"outcome\":\"changed\""));
  CHECK(report && strstr(report, "\"outcome\":\"protected\""));
  palvex_printer_free(report);
  /* The same profile again changes nothing. */
  CHECK(Apply(printer, profile, NULL, &report, &error) == PALVEX_SUCCESS);
  CHECK(report && strstr(report, "\"changed\":false"));
  CHECK(report && !strstr(report, "\"outcome\":\"changed\""));
  palvex_printer_free(report);

  /* A check reports what would change and writes nothing; the patterns given replace the
   * defaults. */
  const char *patterns[] = {"Setting/Buzzer"};
  /* The fields are set by position, so a change in their order changes what this asks for. The
     leading 1 requests the check, and the 1 after patterns is the number of patterns. */
  PalvexPrinterApplyOptions check = {1, 0, patterns, 1, NULL, NULL};
  CHECK(Apply(printer,
              "{\"Setting/Density\":\"6\",\"Setting/Buzzer\":\"On\",\"Printer/Model\":"
              "\"X\"}",
              &check, &report, &error) == PALVEX_SUCCESS);
  /* In a check, changed tells that something would change, not that it did. */
  CHECK(report && strstr(report, "\"check\":true") && strstr(report, "\"changed\":true"));
  /* The text is matched exactly, including the order of the members and the escaped slash. The 4
     is what the first apply stored, and the 6 is only proposed. */
  CHECK(report && strstr(report,
                         "{\"after\":\"6\",\"before\":\"4\",\"key\":\"Setting\\/Density\","
                         "\"outcome\":\"would-change\"}"));
  /* The one pattern given protects the buzzer, and the model, protected under the defaults, is now
     open to change. */
  CHECK(report && strstr(report, "\"key\":\"Setting\\/Buzzer\",\"outcome\":\"protected\""));
  CHECK(report && strstr(report, "\"key\":\"Printer\\/Model\",\"outcome\":\"would-change\""));
  palvex_printer_free(report);
  const char *density[] = {"Setting/Density"};
  char *json = NULL;
  /* Reading the density back from the printer proves that the check did not store its 6. */
  CHECK(palvex_printer_get(printer, density, 1, &json, &error) == PALVEX_SUCCESS);
  CHECK(json && strcmp(json, "[\"4\"]") == 0);
  palvex_printer_free(json);

  /* Refused before anything is written, with no report: a value that is not a string. */
  report = (char *)1;
  /* Called directly, because Apply would set the report to null first and hide whether the library
     clears the marker. */
  CheckRecord(palvex_printer_apply(printer, "{\"Setting/Density\":5}", NULL, &report, &error),
              &error, PALVEX_ERROR_INVALID_ARGUMENT, "PALVEX_ERROR_INVALID_ARGUMENT");
  CHECK(report == NULL && error.at == PALVEX_PRINTER_AT_REFUSED);
  CHECK(strstr(error.detail, "Setting/Density") != NULL);
  /* Another unit than the one expected: not changed, and the report says why. */
  PalvexPrinterApplyOptions expect = {0, 0, NULL, 0, NULL, "SIM99999999"};
  /* The same code as the refusal above, but this time with a report; the place in the record tells
     the two apart. */
  CheckRecord(Apply(printer, "{\"Setting/Density\":\"7\"}", &expect, &report, &error), &error,
              PALVEX_ERROR_INVALID_ARGUMENT, "PALVEX_ERROR_INVALID_ARGUMENT");
  CHECK(error.at == PALVEX_PRINTER_AT_IDENTITY && strstr(error.detail, "identity mismatch"));
  CHECK(report && strstr(report, "\"ok\":false") && strstr(report, "identity mismatch"));
  palvex_printer_free(report);
  CHECK(palvex_printer_apply(printer, NULL, NULL, &report, &error) ==
        PALVEX_ERROR_INVALID_ARGUMENT);
  /* The place for the report is required even when the profile asks for nothing. */
  CHECK(palvex_printer_apply(printer, "{}", NULL, NULL, &error) == PALVEX_ERROR_INVALID_ARGUMENT);
}

/* A backup of one simulated printer restored onto a fresh one: its settings and blocks. */
static void BackupRoundTrip(PalvexPrinter *printer) {
  PalvexPrinterError error;
  /* A zero and a 255 are included so that handling the block as text would be noticed. */
  const uint8_t logo[] = {1, 2, 3, 0, 255};
  CHECK(palvex_printer_write_block(printer, "LOGO", "B", logo, sizeof logo, 0, &error) ==
        PALVEX_SUCCESS);
  char *backup = NULL;
  CHECK(palvex_printer_backup(printer, NULL, NULL, &backup, &error) == PALVEX_SUCCESS);
  /* The backup has a space after each colon here, unlike the compact reports, so these patterns
     cannot be shared. */
  CHECK(backup && strstr(backup, "\"palvexBackup\": 1") && strstr(backup, "\"blocksSaved\": true"));
  char *none = (char *)1;
  /* The expected unit does not match, and unlike an apply this failure hands out no text at all. */
  CHECK(palvex_printer_backup(printer, NULL, "SIM99999999", &none, &error) ==
        PALVEX_ERROR_INVALID_ARGUMENT);
  CHECK(none == NULL && error.at == PALVEX_PRINTER_AT_IDENTITY);

  /* A second handle on "sim" has its own printer, as the outcome "stored" for LOGO/B below
     confirms. */
  PalvexPrinter *fresh = NULL;
  CHECK(palvex_printer_open("sim", NULL, 0, &fresh, &error) == PALVEX_SUCCESS);
  char *report = NULL;
  CHECK(palvex_printer_restore(fresh, backup, NULL, 0, &report, &error) == PALVEX_SUCCESS);
  CHECK(report && strstr(report, "\"name1\":\"LOGO\",\"name2\":\"B\",\"outcome\":\"stored\""));
  palvex_printer_free(report);
  const char *density[] = {"Setting/Density"};
  char *json = NULL;
  CHECK(palvex_printer_get(fresh, density, 1, &json, &error) == PALVEX_SUCCESS);
  /* The 4 was set by ApplyTasks on the first printer, so this check depends on the order of calls
     in main. */
  CHECK(json && strcmp(json, "[\"4\"]") == 0);
  palvex_printer_free(json);
  uint8_t *data = NULL;
  size_t size = 0;
  CHECK(palvex_printer_read_block(fresh, "LOGO", "B", 0, &data, &size, &error) == PALVEX_SUCCESS);
  CHECK(size == sizeof logo && data && memcmp(data, logo, size) == 0);
  palvex_printer_free(data);
  /* Restored again: every block unchanged, nothing written. */
  CHECK(palvex_printer_restore(fresh, backup, NULL, 0, &report, &error) == PALVEX_SUCCESS);
  CHECK(report && strstr(report, "\"changed\":false") && !strstr(report, "\"stored\""));
  palvex_printer_free(report);

  /* A text that is no backup is refused. */
  report = (char *)1;
  /* The text would do as a profile for an apply; it is refused because it lacks the form of a
     backup. */
  CHECK(palvex_printer_restore(fresh, "{\"Setting/Density\":\"1\"}", NULL, 0, &report, &error) ==
        PALVEX_ERROR_INVALID_ARGUMENT);
  CHECK(report == NULL && error.at == PALVEX_PRINTER_AT_REFUSED);
  palvex_printer_close(fresh);
  palvex_printer_free(backup);
}

/* The calls run while the table is being initialized; the loop afterwards only compares their
   codes. */
static void ArgumentFailures(PalvexPrinter *printer) {
  PalvexPrinterError error;
  char *json = NULL;
  const char *keys[] = {"Setting/Density", ""};
  /* The second entries are the bad ones. Passing values + 1 with a count of 1 pairs the valid
     first key with the null value, so that row tests the value alone. */
  const char *values[] = {"1", NULL};
  struct {
    int32_t rc;
    const char *call;
  } rows[] = {
      {palvex_printer_info(NULL, 0, &json, &error), "palvex_printer_info"},
      {palvex_printer_info(printer, 0, NULL, &error), "palvex_printer_info"},
      {palvex_printer_get(printer, keys, 0, &json, &error), "palvex_printer_get"},
      {palvex_printer_get(printer, keys, 2, &json, &error), "palvex_printer_get"},
      {palvex_printer_get(printer, NULL, 1, &json, &error), "palvex_printer_get"},
      {palvex_printer_set(printer, keys, values, 2, &error), "palvex_printer_set"},
      {palvex_printer_set(printer, keys, values + 1, 1, &error), "palvex_printer_set"},
      {palvex_printer_write_block(printer, "A", NULL, NULL, 0, 0, &error),
       "palvex_printer_write_block"},
      {palvex_printer_write_block(printer, "A", "B", NULL, 1, 0, &error),
       "palvex_printer_write_block"},
      {palvex_printer_delete_block(printer, NULL, "B", &error), "palvex_printer_delete_block"},
      {palvex_printer_blocks(printer, NULL, &error), "palvex_printer_blocks"},
      {palvex_printer_mode_in(NULL, &error), "palvex_printer_mode_in"},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    CHECK(rows[i].rc == PALVEX_ERROR_INVALID_ARGUMENT);
  }
  /* The last row's record. */
  CHECK(error.code == PALVEX_ERROR_INVALID_ARGUMENT && error.at == PALVEX_PRINTER_AT_LIBRARY);
  CHECK(strcmp(error.call, "palvex_printer_mode_in") == 0);
  CHECK(strstr(error.detail, "the printer is missing") != NULL);
  /* Without an error record. */
  CHECK(palvex_printer_info(NULL, 0, &json, NULL) == PALVEX_ERROR_INVALID_ARGUMENT);
}

/* The folder given must exist and must not contain no-such-folder, or the trace failure below
   would not occur. */
static void OpenFailures(const char *traceDir) {
  PalvexPrinterError error;
  PalvexPrinter *printer = (PalvexPrinter *)1;
  CheckRecord(palvex_printer_open("bogus:x", NULL, 0, &printer, &error), &error,
              PALVEX_ERROR_INVALID_ARGUMENT, "PALVEX_ERROR_INVALID_ARGUMENT");
  CHECK(printer == NULL);
  CHECK(error.at == PALVEX_PRINTER_AT_ADDRESS);
  CHECK(strcmp(error.call, "palvex_port_open") == 0);
  CHECK(strcmp(error.doing, "opening port bogus:x") == 0);
  /* Only the presence of a detail is checked, not its wording. */
  CHECK(error.detail[0] != '\0');

  char path[1024];
  snprintf(path, sizeof path, "%s/no-such-folder/trace.txt", traceDir);
  CHECK(palvex_printer_open("sim", path, 0, &printer, &error) == PALVEX_ERROR_INVALID_ARGUMENT);
  /* A bad trace path gives the same code as a bad address, so the place in the record is what
     separates them. */
  CHECK(printer == NULL && error.at == PALVEX_PRINTER_AT_LOCAL_FILE);
  CHECK(strstr(error.detail, "cannot write the trace file") != NULL);
  CHECK(palvex_printer_open(NULL, NULL, 0, &printer, &error) == PALVEX_ERROR_INVALID_ARGUMENT);
  CHECK(palvex_printer_open("sim", NULL, 0, NULL, &error) == PALVEX_ERROR_INVALID_ARGUMENT);
}

/* Uses its own handle because a stopped one refuses further work. */
static void TraceAndStop(const char *traceDir) {
  PalvexPrinterError error;
  PalvexPrinter *printer = NULL;
  char path[1024];
  snprintf(path, sizeof path, "%s/printer_c_test.trace", traceDir);
  CHECK(palvex_printer_open("sim", path, 0, &printer, &error) == PALVEX_SUCCESS);
  CHECK(palvex_printer_mode_in(printer, &error) == PALVEX_SUCCESS);
  CHECK(palvex_printer_mode_out(printer, &error) == PALVEX_SUCCESS);
  /* Stopping does not release the handle: the next call still gets an orderly error from it, and
     it must still be closed. */
  palvex_printer_stop(printer);
  CheckRecord(palvex_printer_mode_in(printer, &error), &error, PALVEX_ERROR_PORT_ABORTED,
              "PALVEX_ERROR_PORT_ABORTED");
  CHECK(error.at == PALVEX_PRINTER_AT_STOPPED && strcmp(error.call, "ModeIn") == 0);
  /* Closed before the file is opened, so the trace is read only when the library has finished with
     it. */
  palvex_printer_close(printer);
  FILE *trace = fopen(path, "rb");
  CHECK(trace != NULL);
  if (trace) {
    /* One byte is enough to show that something was traced; the content is not judged. */
    CHECK(fgetc(trace) != EOF);
    fclose(trace);
  }
  /* Close, stop and free must all accept null, so a host can clean up without testing first. */
  palvex_printer_close(NULL);
  palvex_printer_stop(NULL);
  palvex_printer_free(NULL);
}

int main(int argc, char **argv) {
  const char *traceDir = argc > 1 ? argv[1] : ".";
  PalvexPrinter *printer = NULL;
  PalvexPrinterError error;
  CHECK(palvex_printer_open("sim", NULL, PALVEX_PRINTER_DEFAULT, &printer, &error) ==
        PALVEX_SUCCESS);
  /* Without a handle the remaining tasks have nothing to work on, so the run ends as failed at
     once. */
  if (!printer) return 1;
  DeviceTasks(printer);
  BlockTasks(printer);
  ApplyTasks(printer);
  BackupRoundTrip(printer);
  ArgumentFailures(printer);
  palvex_printer_close(printer);
  OpenFailures(traceDir);
  TraceAndStop(traceDir);
  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  /* The count is reduced to 0 or 1 because a POSIX exit status keeps only eight bits, and 256
     failures would read as success. */
  return failures ? 1 : 0;
}
