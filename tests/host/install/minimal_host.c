/* A minimal host, built against the installed package: opens a port by its address
 * ("sim", the simulated printer, by default), loads the printer's device information and
 * prints one value. */
#include <stdio.h>

#include <palvex/palvex.h>
#include <palvex/ports/port_open.h>

int main(int argc, char **argv) {
  const char *uri = argc > 1 ? argv[1] : "sim";
  const char *key = "Printer/Model";
  char error[256] = "";
  char value[64];
  IPort *port = NULL;
  IPalvex *engine;
  int32_t rc;

  printf("palvex %s\n", PALVEX_VERSION_STRING);
  rc = palvex_port_open(uri, &port, error, sizeof error);
  if (rc != PALVEX_SUCCESS) {
    fprintf(stderr, "error %d: %s (opening %s: %s)\n", (int)rc, palvex_result_text(rc), uri, error);
    return 2;
  }
  engine = Initialize(port);
  rc = Load(engine, 0);
  if (rc == PALVEX_SUCCESS) {
    rc = GetValue(engine, key, 13, value, sizeof value);
  }
  if (rc == PALVEX_SUCCESS) {
    printf("%s = %s\n", key, value);
  } else {
    fprintf(stderr, "error %d: %s\n", (int)rc, palvex_result_text(rc));
  }
  Finalize(&engine);
  palvex_port_close(port);
  return rc == PALVEX_SUCCESS ? 0 : 1;
}
