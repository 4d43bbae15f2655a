/* A plain-C host of palvex/printer.h on the shared library: every task against the built-in
 * simulated printer, and the failures with their error records. Exits 0 when all checks
 * pass; each failed check prints its line. */
#include <palvex/printer.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;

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
  CHECK(rc == code);
  CHECK(error->code == code);
  CHECK(strcmp(error->name, name) == 0);
  CHECK(strcmp(error->words, palvex_result_text(code)) == 0);
}

static void DeviceTasks(PalvexPrinter *printer) {
  PalvexPrinterError error;
  char *json = NULL;
  CheckRecord(palvex_printer_info(printer, 0, &json, &error), &error, PALVEX_SUCCESS,
              "PALVEX_SUCCESS");
  CHECK(json && strstr(json, "\"Model\":\"SIM-80\""));
  CHECK(error.at == PALVEX_PRINTER_AT_NONE && error.modeOut == PALVEX_SUCCESS);
  CHECK(error.call[0] == '\0' && error.doing[0] == '\0');
  palvex_printer_free(json);

  const char *keys[] = {"Setting/Density", "Setting/Buzzer"};
  const char *values[] = {"5", ""};
  CHECK(palvex_printer_set(printer, keys, values, 2, &error) == PALVEX_SUCCESS);
  const char *read[] = {"Setting/Density", "Setting/Buzzer", "Printer"};
  CHECK(palvex_printer_get(printer, read, 3, &json, &error) == PALVEX_SUCCESS);
  CHECK(json && strncmp(json, "[\"5\",\"\",{", 9) == 0);
  palvex_printer_free(json);

  /* A key that names nothing: the record says which and what was being done. */
  const char *missing[] = {"Setting/Density", "Setting/Nothing"};
  json = (char *)1;
  CheckRecord(palvex_printer_get(printer, missing, 2, &json, &error), &error,
              PALVEX_ERROR_NOT_FOUND, "PALVEX_ERROR_NOT_FOUND");
  CHECK(json == NULL);
  CHECK(error.at == PALVEX_PRINTER_AT_LIBRARY);
  CHECK(strcmp(error.call, "GetValue") == 0);
  CHECK(strcmp(error.target, "Setting/Nothing") == 0);
  CHECK(strcmp(error.doing, "reading Setting/Nothing") == 0);
}

static void BlockTasks(PalvexPrinter *printer) {
  PalvexPrinterError error;
  enum { kSize = 300000 }; /* over the first buffer of neither form: read once */
  uint8_t *bytes = malloc(kSize);
  for (size_t i = 0; i < kSize; ++i) bytes[i] = (uint8_t)(i * 7 + i / 256);
  CHECK(palvex_printer_write_block(printer, "LOGO", "A", bytes, kSize, 0, &error) ==
        PALVEX_SUCCESS);
  for (int32_t raw = 0; raw < 2; ++raw) {
    uint8_t *data = NULL;
    size_t size = 0;
    CHECK(palvex_printer_read_block(printer, "LOGO", "A", raw, &data, &size, &error) ==
          PALVEX_SUCCESS);
    CHECK(size == kSize && data && memcmp(data, bytes, kSize) == 0);
    palvex_printer_free(data);
  }
  free(bytes);
  char *json = NULL;
  CHECK(palvex_printer_blocks(printer, &json, &error) == PALVEX_SUCCESS);
  CHECK(json && strstr(json, "\"Name1\":\"LOGO\"") && strstr(json, "300000"));
  palvex_printer_free(json);
  CHECK(palvex_printer_delete_block(printer, "LOGO", "A", &error) == PALVEX_SUCCESS);

  uint8_t *data = (uint8_t *)1;
  size_t size = 9;
  CheckRecord(palvex_printer_read_block(printer, "LOGO", "A", 0, &data, &size, &error), &error,
              PALVEX_ERROR_NO_DATA, "PALVEX_ERROR_NO_DATA");
  CHECK(data == NULL && size == 0);
  CHECK(strcmp(error.call, "GetBlockData") == 0);
  CHECK(strcmp(error.doing, "reading block LOGO/A") == 0);
  CHECK(strcmp(error.target, "LOGO/A") == 0);

  /* An empty block is the engine's argument failure, not stored. */
  CHECK(palvex_printer_write_block(printer, "E", "0", NULL, 0, 0, &error) ==
        PALVEX_ERROR_INVALID_ARGUMENT);
  CHECK(strcmp(error.call, "SetBlockData") == 0);
}

static void ArgumentFailures(PalvexPrinter *printer) {
  PalvexPrinterError error;
  char *json = NULL;
  const char *keys[] = {"Setting/Density", ""};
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

static void OpenFailures(const char *traceDir) {
  PalvexPrinterError error;
  PalvexPrinter *printer = (PalvexPrinter *)1;
  CheckRecord(palvex_printer_open("bogus:x", NULL, 0, &printer, &error), &error,
              PALVEX_ERROR_INVALID_ARGUMENT, "PALVEX_ERROR_INVALID_ARGUMENT");
  CHECK(printer == NULL);
  CHECK(error.at == PALVEX_PRINTER_AT_ADDRESS);
  CHECK(strcmp(error.call, "palvex_port_open") == 0);
  CHECK(strcmp(error.doing, "opening port bogus:x") == 0);
  CHECK(error.detail[0] != '\0');

  char path[1024];
  snprintf(path, sizeof path, "%s/no-such-folder/trace.txt", traceDir);
  CHECK(palvex_printer_open("sim", path, 0, &printer, &error) == PALVEX_ERROR_INVALID_ARGUMENT);
  CHECK(printer == NULL && error.at == PALVEX_PRINTER_AT_LOCAL_FILE);
  CHECK(strstr(error.detail, "cannot write the trace file") != NULL);
  CHECK(palvex_printer_open(NULL, NULL, 0, &printer, &error) == PALVEX_ERROR_INVALID_ARGUMENT);
  CHECK(palvex_printer_open("sim", NULL, 0, NULL, &error) == PALVEX_ERROR_INVALID_ARGUMENT);
}

static void TraceAndStop(const char *traceDir) {
  PalvexPrinterError error;
  PalvexPrinter *printer = NULL;
  char path[1024];
  snprintf(path, sizeof path, "%s/printer_c_test.trace", traceDir);
  CHECK(palvex_printer_open("sim", path, 0, &printer, &error) == PALVEX_SUCCESS);
  CHECK(palvex_printer_mode_in(printer, &error) == PALVEX_SUCCESS);
  CHECK(palvex_printer_mode_out(printer, &error) == PALVEX_SUCCESS);
  palvex_printer_stop(printer);
  CheckRecord(palvex_printer_mode_in(printer, &error), &error, PALVEX_ERROR_PORT_ABORTED,
              "PALVEX_ERROR_PORT_ABORTED");
  CHECK(error.at == PALVEX_PRINTER_AT_STOPPED && strcmp(error.call, "ModeIn") == 0);
  palvex_printer_close(printer);
  FILE *trace = fopen(path, "rb");
  CHECK(trace != NULL);
  if (trace) {
    CHECK(fgetc(trace) != EOF);
    fclose(trace);
  }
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
  if (!printer) return 1;
  DeviceTasks(printer);
  BlockTasks(printer);
  ArgumentFailures(printer);
  palvex_printer_close(printer);
  OpenFailures(traceDir);
  TraceAndStop(traceDir);
  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  return failures ? 1 : 0;
}
