/*
 * A C host that opens its port by address and loads the device information through the
 * exports: palvex_port_open, Initialize, Load, GetValue, Finalize, palvex_port_close.
 *
 *   c_load_host URI KEY EXPECTED      exit 0 when Load succeeds and KEY holds EXPECTED
 */
#include <stdio.h>
#include <string.h>

#include "palvex/palvex.h"
#include "palvex/port.h"
#include "palvex/ports/port_open.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s URI KEY EXPECTED\n", argv[0]);
    return 2;
  }
  IPort* port = NULL;
  char error[256];
  int32_t result = palvex_port_open(argv[1], &port, error, sizeof error);
  if (result != PALVEX_SUCCESS) {
    fprintf(stderr, "error %d: %s: %s\n", (int)result, palvex_result_text(result), error);
    return 3;
  }
  IPalvex* engine = Initialize(port);
  result = Load(engine, 0);
  char value[128] = "";
  if (result == PALVEX_SUCCESS) {
    result = GetValue(engine, argv[2], (uint32_t)strlen(argv[2]), value, sizeof value);
  }
  Finalize(&engine);
  palvex_port_close(port);
  if (result != PALVEX_SUCCESS) {
    fprintf(stderr, "error %d: %s\n", (int)result, palvex_result_text(result));
    return 4;
  }
  if (strcmp(value, argv[3]) != 0) {
    fprintf(stderr, "%s is \"%s\", not \"%s\"\n", argv[2], value, argv[3]);
    return 5;
  }
  printf("%s=%s\n", argv[2], value);
  return 0;
}
