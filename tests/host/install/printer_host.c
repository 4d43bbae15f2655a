/* A host of the installed printer tasks (palvex/printer.h): opens a printer by its address
 * ("sim" by default) and prints one value as JSON. */
#include <palvex/printer.h>
#include <stdio.h>

int main(int argc, char **argv) {
  const char *address = argc > 1 ? argv[1] : "sim";
  const char *keys[] = {"Printer/Model"};
  PalvexPrinterError error;
  PalvexPrinter *printer = NULL;
  char *json = NULL;
  int32_t rc = palvex_printer_open(address, NULL, PALVEX_PRINTER_DEFAULT, &printer, &error);
  if (rc == PALVEX_SUCCESS) rc = palvex_printer_get(printer, keys, 1, &json, &error);
  if (rc == PALVEX_SUCCESS) {
    printf("printer tasks: Printer/Model = %s\n", json);
  } else {
    fprintf(stderr, "error %d: %s (%s) while %s\n", (int)rc, error.words, error.name, error.doing);
  }
  palvex_printer_free(json);
  palvex_printer_close(printer);
  return rc == PALVEX_SUCCESS ? 0 : 1;
}
