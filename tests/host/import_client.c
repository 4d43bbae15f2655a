/* A Windows host that links palvex.dll through its import library and the public C
 * header, as a MinGW-built host would: the stdcall symbols it references must resolve to
 * the DLL's undecorated exports. */
#include <stdio.h>

#include "palvex/palvex.h"

int main(void) {
  IPalvex *engine = Initialize(NULL);
  uint32_t size = 0;
  int failures = 0;

  if (engine == NULL) failures++;
  if (GetCommand(engine, PALVEX_COMMAND_MODE_IN, 0, NULL, 0, NULL, &size) !=
          PALVEX_ERROR_BUFFER_TOO_SMALL ||
      size != 12) {
    failures++;
  }
  if (Load(engine, 0) != PALVEX_ERROR_NO_PORT) failures++;
  if (IsLoad(engine)) failures++;
  if (GetCommand(NULL, 0, 0, NULL, 0, NULL, &size) != PALVEX_NO_ENGINE_COMMAND) failures++;
  Finalize(&engine);
  if (engine != NULL) failures++;

  if (failures != 0) {
    fprintf(stderr, "import client: %d checks failed\n", failures);
    return 1;
  }
  printf("import client: all checks passed\n");
  return 0;
}
