/*
 * A Windows host in C that opens its port by address through palvex_ports.dll and works on
 * the printer through the exports of palvex.dll, as a point-of-sale program would:
 *
 *   wine_port_host URI get KEY EXPECTED        Load; exit 0 when KEY holds EXPECTED
 *   wine_port_host URI set KEY VALUE           write KEY in the setting mode, then read it back
 *   wine_port_host URI block NAME1 NAME2 SIZE  store SIZE bytes as a block, read them back raw
 *
 * Exit codes: 2 usage, 3 the port did not open, 4 a call failed, 5 a value differed.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "palvex/palvex.h"
#include "palvex/port.h"
#include "palvex/ports/port_open.h"

static int Failed(const char* call, int32_t result) {
  fprintf(stderr, "%s: error %d: %s\n", call, (int)result, palvex_result_text(result));
  return 4;
}

static uint32_t Length(const char* text) { return (uint32_t)strlen(text); }

static int Get(IPalvex* engine, const char* key, const char* expected) {
  char value[256] = "";
  int32_t result = Load(engine, 0);
  if (result != PALVEX_SUCCESS) return Failed("Load", result);
  result = GetValue(engine, key, Length(key), value, sizeof value);
  if (result != PALVEX_SUCCESS) return Failed("GetValue", result);
  if (strcmp(value, expected) != 0) {
    fprintf(stderr, "%s is \"%s\", not \"%s\"\n", key, value, expected);
    return 5;
  }
  printf("%s=%s\n", key, value);
  return 0;
}

static int Set(IPalvex* engine, const char* key, const char* value) {
  int32_t result = Load(engine, 0);
  if (result == PALVEX_SUCCESS) {
    result = SetValue(engine, key, Length(key), value, Length(value), PALVEX_DOCUMENT_CHANGE);
  }
  if (result != PALVEX_SUCCESS) return Failed("SetValue", result);
  result = ModeIn(engine);
  if (result != PALVEX_SUCCESS) return Failed("ModeIn", result);
  result = SetDeviceInfo(engine, PALVEX_DOCUMENT_CHANGE);
  const int32_t out = ModeOut(engine);
  if (result != PALVEX_SUCCESS) return Failed("SetDeviceInfo", result);
  if (out != PALVEX_SUCCESS) return Failed("ModeOut", out);
  return Get(engine, key, value);
}

static int Block(IPalvex* engine, const char* name1, const char* name2, uint32_t size) {
  uint8_t* bytes = malloc(size + 1);
  uint8_t* back = malloc(size + 1);
  uint32_t got = 0;
  uint32_t i;
  int32_t result;
  int code = 0;
  if (bytes == NULL || back == NULL) {
    fprintf(stderr, "no memory for %u bytes\n", (unsigned)size);
    free(bytes);
    free(back);
    return 4;
  }
  /* Every byte value, 0x00 included, in an order that a lost or doubled piece breaks. */
  for (i = 0; i < size; ++i) bytes[i] = (uint8_t)(i * 7 + i / 251);
  result = ModeIn(engine);
  if (result != PALVEX_SUCCESS) {
    code = Failed("ModeIn", result);
  } else {
    result = SetBlockData(engine, name1, Length(name1), name2, Length(name2), bytes, size, 0);
    if (result == PALVEX_SUCCESS) {
      result =
          GetBlockData(engine, name1, Length(name1), name2, Length(name2), back, size + 1, &got, 1);
      if (result != PALVEX_SUCCESS) code = Failed("GetBlockData", result);
    } else {
      code = Failed("SetBlockData", result);
    }
    result = ModeOut(engine);
    if (code == 0 && result != PALVEX_SUCCESS) code = Failed("ModeOut", result);
  }
  if (code == 0 && (got != size || memcmp(bytes, back, size) != 0)) {
    fprintf(stderr, "the block read back differs: %u bytes of %u\n", (unsigned)got, (unsigned)size);
    code = 5;
  }
  if (code == 0) printf("block %s/%s: %u bytes\n", name1, name2, (unsigned)size);
  free(bytes);
  free(back);
  return code;
}

int main(int argc, char** argv) {
  IPort* port = NULL;
  IPalvex* engine;
  char error[512];
  int32_t result;
  int code = 2;
  if (argc < 5 || (strcmp(argv[2], "block") == 0 && argc != 6)) {
    fprintf(stderr, "usage: %s URI get|set KEY VALUE, or URI block NAME1 NAME2 SIZE\n", argv[0]);
    return 2;
  }
  result = palvex_port_open(argv[1], &port, error, sizeof error);
  if (result != PALVEX_SUCCESS) {
    fprintf(stderr, "palvex_port_open: error %d: %s: %s\n", (int)result, palvex_result_text(result),
            error);
    return 3;
  }
  engine = Initialize(port);
  if (strcmp(argv[2], "get") == 0) {
    code = Get(engine, argv[3], argv[4]);
  } else if (strcmp(argv[2], "set") == 0) {
    code = Set(engine, argv[3], argv[4]);
  } else if (strcmp(argv[2], "block") == 0) {
    code = Block(engine, argv[3], argv[4], (uint32_t)strtoul(argv[5], NULL, 10));
  } else {
    fprintf(stderr, "unknown action %s\n", argv[2]);
  }
  Finalize(&engine);
  palvex_port_close(port);
  return code;
}
