/* A small printer for the plain-C hosts: it takes the bytes a host's port object is
 * given to write, recognises the commands that the engine sends, and queues the answers
 * that a printer gives, to be handed out by the port's reads. Plain C and byte-level only:
 * it knows nothing of the library's headers.
 *
 * What it models: the reset (no answer), the setting-mode commands, the device
 * information in two blocks (acknowledged by 0x06 in between) or in the length-prefixed
 * form when asked for it, writes of device information (stored as received), and named
 * blocks (stored, returned as plain bytes or hexadecimal text, deleted, listed as JSON). */
#ifndef PALVEX_TESTS_HOST_SCRIPTED_PRINTER_H
#define PALVEX_TESTS_HOST_SCRIPTED_PRINTER_H

#include <stddef.h>
#include <stdint.h>

#define PRINTER_BUFFER_SIZE 4096
#define PRINTER_NAME_SIZE 32
#define PRINTER_BLOCKS 4

typedef struct PrinterBlock {
  int used;
  char name1[PRINTER_NAME_SIZE];
  char name2[PRINTER_NAME_SIZE];
  uint8_t data[256];
  size_t length;
} PrinterBlock;

typedef struct ScriptedPrinter {
  /* Bytes written that do not form a whole command yet. */
  uint8_t input[PRINTER_BUFFER_SIZE];
  size_t inputLength;
  /* The answer waiting to be read. */
  uint8_t output[PRINTER_BUFFER_SIZE];
  size_t outputLength;
  /* The second block of a two-block answer, sent after the host's 0x06. */
  uint8_t pending[PRINTER_BUFFER_SIZE];
  size_t pendingLength;

  const char *deviceInfo;            /* the JSON text the printer reports */
  char written[PRINTER_BUFFER_SIZE]; /* the last device information written */
  PrinterBlock blocks[PRINTER_BLOCKS];

  /* What it has seen. */
  int resets, modeIns, modeOuts, acks, infoRequests, infoWrites;
  int lastInfoParameter; /* m of the last device-information request */
  int lastBlockForm;     /* form byte of the last block read: 0 plain, 1 hexadecimal */
  int unknownBytes;      /* bytes that began no known command */
  int overflows;         /* answers or commands that did not fit */
} ScriptedPrinter;

/* Starts a printer that reports `deviceInfo` (a JSON text that must outlive it). */
void PrinterInit(ScriptedPrinter *printer, const char *deviceInfo);

/* Takes written bytes; every command they complete is answered at once. */
void PrinterWrite(ScriptedPrinter *printer, const uint8_t *bytes, size_t count);

/* Hands out at most `size` bytes of the waiting answer; returns how many (0: nothing). */
size_t PrinterRead(ScriptedPrinter *printer, uint8_t *buffer, size_t size);

/* The stored block under the two names, or NULL. */
const PrinterBlock *PrinterFindBlock(const ScriptedPrinter *printer, const char *name1,
                                     const char *name2);

#endif /* PALVEX_TESTS_HOST_SCRIPTED_PRINTER_H */
