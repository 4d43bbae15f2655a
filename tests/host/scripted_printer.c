/*
 * Plays the printer's side of the connection in memory, so a host test can run a session without a
 * device. Bytes from the host collect in the input buffer, where whole commands are cut off the
 * front and answered at once; the answers gather in the output buffer until the host reads them.
 * One ScriptedPrinter carries all the state between calls, including stored blocks and the
 * counters a test checks afterwards, so PrinterInit has to run before anything else. Input that
 * cannot be understood or stored is counted instead of stopping the session.
 */
#include "scripted_printer.h"

#include <stdio.h>
#include <string.h>

/* Answer frames: first byte, identifier, status byte ('@' last block, 'A' more follow). */
static const uint8_t kAccepted[] = {0x3F, 0x20, 0x30, 0x00};
static const uint8_t kRefused[] = {0x3F, 0x20, 0x31, 0x00};
static const uint8_t kModeAccepted[] = {0x37, 0x5C, 0x30, 0x00};
static const uint8_t kModeSuffix[] = {0x01, 0x03, 0x14, 0x01, 0x06, 0x02, 0x08};

/* Appends all the bytes or none. A piece that does not fit is only counted in overflows, which the
   host session expects to be 0 at the end. */
static void Queue(ScriptedPrinter *p, const void *bytes, size_t count) {
  if (p->outputLength + count > sizeof p->output) {
    p->overflows++;
    return;
  }
  memcpy(p->output + p->outputLength, bytes, count);
  p->outputLength += count;
}

static void QueueByte(ScriptedPrinter *p, uint8_t byte) { Queue(p, &byte, 1); }

/* A frame with a status byte and data ending in 0x00. */
static void QueueTerminated(ScriptedPrinter *p, uint8_t first, uint8_t id, uint8_t status,
                            const void *data, size_t length) {
  QueueByte(p, first);
  QueueByte(p, id);
  QueueByte(p, status);
  Queue(p, data, length);
  QueueByte(p, 0x00);
}

/* The length-prefixed frame: 'S', id, '@', 2-byte little-endian length, data. */
static void QueuePrefixed(ScriptedPrinter *p, uint8_t id, const void *data, size_t length) {
  QueueByte(p, 0x53);
  QueueByte(p, id);
  QueueByte(p, 0x40);
  /* The low byte goes first: a length of 300 (0x012C) is sent as 2C 01. */
  QueueByte(p, (uint8_t)(length & 0xFF));
  QueueByte(p, (uint8_t)(length >> 8));
  Queue(p, data, length);
}

/* Reads a zero-terminated name at *at within [0, end); false when it does not fit. */
static int TakeName(const uint8_t *payload, size_t end, size_t *at, char *name) {
  size_t n = 0;
  while (*at + n < end && payload[*at + n] != 0x00) n++;
  /* Fails when no 0x00 comes before end, or when the name would leave no room for its own
     terminator. *at moves only on success, to the byte after the 0x00. */
  if (*at + n >= end || n >= PRINTER_NAME_SIZE) return 0;
  memcpy(name, payload + *at, n);
  name[n] = '\0';
  *at += n + 1;
  return 1;
}

static PrinterBlock *FindBlock(ScriptedPrinter *p, const char *name1, const char *name2) {
  int i;
  for (i = 0; i < PRINTER_BLOCKS; i++) {
    PrinterBlock *b = &p->blocks[i];
    if (b->used && strcmp(b->name1, name1) == 0 && strcmp(b->name2, name2) == 0) return b;
  }
  return NULL;
}

const PrinterBlock *PrinterFindBlock(const ScriptedPrinter *printer, const char *name1,
                                     const char *name2) {
  /* The cast only lets both callers share one search: FindBlock changes nothing, and the result is
     const again. */
  return FindBlock((ScriptedPrinter *)printer, name1, name2);
}

/* Function 49: the device information, in two blocks, or length-prefixed for m = 1. */
static void AnswerInfoRequest(ScriptedPrinter *p, const uint8_t *payload, size_t length) {
  size_t total = strlen(p->deviceInfo), half = total / 2;
  p->infoRequests++;
  /* An empty payload is recorded as -1 and so gets the two-block form, like any parameter other
     than 1. */
  p->lastInfoParameter = length > 0 ? payload[0] : -1;
  /* The second block needs 4 + total - half bytes, so total + 4 is a bound on the large side. */
  if (total + 4 > sizeof p->pending) {
    p->overflows++;
    return;
  }
  if (p->lastInfoParameter == 1) {
    QueuePrefixed(p, 0x24, p->deviceInfo, total);
    return;
  }
  QueueTerminated(p, 0x37, 0x7E, 0x41, p->deviceInfo, half);
  /* The rest waits for the acknowledgement. */
  p->pending[0] = 0x37;
  p->pending[1] = 0x7E;
  p->pending[2] = 0x40;
  memcpy(p->pending + 3, p->deviceInfo + half, total - half);
  p->pending[3 + total - half] = 0x00;
  /* For a 5-byte text, 2 bytes go out now and 3 wait, making 7 with the frame bytes. A new request
     before the ACK replaces the waiting half. */
  p->pendingLength = 4 + total - half;
}

/* Function 50: m, then the JSON text. */
static void AnswerInfoWrite(ScriptedPrinter *p, const uint8_t *payload, size_t length) {
  p->infoWrites++;
  /* The text is what follows m; it must be at least one byte and leave room for the terminator. */
  if (length < 2 || length - 1 >= sizeof p->written) {
    Queue(p, kRefused, sizeof kRefused);
    return;
  }
  memcpy(p->written, payload + 1, length - 1);
  p->written[length - 1] = '\0';
  Queue(p, kAccepted, sizeof kAccepted);
}

/* Function 51: m, 0x00, name1, 0x00, name2, 0x00, 4-byte length, the data. */
static void AnswerBlockWrite(ScriptedPrinter *p, const uint8_t *payload, size_t length) {
  char name1[PRINTER_NAME_SIZE], name2[PRINTER_NAME_SIZE];
  size_t at = 2, count;
  PrinterBlock *block;
  int i;
  if (length < 2 || payload[1] != 0x00 || !TakeName(payload, length, &at, name1) ||
      !TakeName(payload, length, &at, name2) || at + 4 > length) {
    Queue(p, kRefused, sizeof kRefused);
    return;
  }
  /* Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24 would
     overflow an int. */
  count = (size_t)payload[at] | (size_t)payload[at + 1] << 8 | (size_t)payload[at + 2] << 16 |
          (size_t)payload[at + 3] << 24;
  at += 4;
  block = FindBlock(p, name1, name2);
  /* A block of the same two names is overwritten in place; otherwise the first free slot is taken. */
  for (i = 0; block == NULL && i < PRINTER_BLOCKS; i++) {
    if (!p->blocks[i].used) block = &p->blocks[i];
  }
  /* The stated length must match the rest exactly. For 5 bytes under "Logo" and "Img1" the payload
     is 21 bytes long and at has gone 2, 7, 12, 16, which leaves 5. No slot is changed before this
     test, so a refused write keeps the old block. */
  if (count != length - at || block == NULL || count > sizeof block->data) {
    Queue(p, kRefused, sizeof kRefused);
    return;
  }
  block->used = 1;
  strcpy(block->name1, name1);
  strcpy(block->name2, name2);
  memcpy(block->data, payload + at, count);
  block->length = count;
  Queue(p, kAccepted, sizeof kAccepted);
}

/* Function 52: m, form byte, 0x00, name1, 0x00, name2, 0x00. */
static void AnswerBlockRead(ScriptedPrinter *p, const uint8_t *payload, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  /* Two digits per byte give hex room for a block of 256 bytes; it must grow if longer blocks can
     be stored. */
  char name1[PRINTER_NAME_SIZE], name2[PRINTER_NAME_SIZE], hex[2 * 256];
  size_t at = 3, i;
  const PrinterBlock *block = NULL;
  if (length >= 3 && TakeName(payload, length, &at, name1) &&
      TakeName(payload, length, &at, name2)) {
    block = FindBlock(p, name1, name2);
  }
  p->lastBlockForm = length >= 2 ? payload[1] : -1;
  if (block == NULL) {
    QueueTerminated(p, 0x3F, 0x70, 0x40, "", 0); /* no data */
  } else if (p->lastBlockForm == 0) {
    /* Plain data may contain 0x00, which would end a terminated frame early, so it travels with a
       length. */
    QueuePrefixed(p, 0x23, block->data, block->length);
  } else {
    for (i = 0; i < block->length; i++) {
      /* The high half comes first: 0xFE becomes "fe". */
      hex[2 * i] = kDigits[block->data[i] >> 4];
      hex[2 * i + 1] = kDigits[block->data[i] & 0x0F];
    }
    QueueTerminated(p, 0x3F, 0x70, 0x40, hex, 2 * block->length);
  }
}

/* Function 53: m, name1, 0x00, name2, 0x00. */
static void AnswerBlockDelete(ScriptedPrinter *p, const uint8_t *payload, size_t length) {
  char name1[PRINTER_NAME_SIZE], name2[PRINTER_NAME_SIZE];
  size_t at = 1;
  PrinterBlock *block = NULL;
  if (TakeName(payload, length, &at, name1) && TakeName(payload, length, &at, name2)) {
    block = FindBlock(p, name1, name2);
  }
  if (block == NULL) {
    Queue(p, kRefused, sizeof kRefused);
    return;
  }
  /* Clearing the flag is enough: FindBlock skips the slot, so a second delete is refused, and a
     later write may reuse it. */
  block->used = 0;
  Queue(p, kAccepted, sizeof kAccepted);
}

/* Function 54: the list of blocks as a JSON object. */
static void AnswerBlockList(ScriptedPrinter *p) {
  char list[PRINTER_BUFFER_SIZE];
  size_t used = 0;
  int i, first = 1;
  used += (size_t)snprintf(list, sizeof list, "{\"Blocks\":[");
  for (i = 0; i < PRINTER_BLOCKS; i++) {
    const PrinterBlock *b = &p->blocks[i];
    if (!b->used) continue;
    /* Each piece starts on the terminator of the one before, so no 0x00 ends up inside the frame. */
    used += (size_t)snprintf(list + used, sizeof list - used,
                             "%s{\"Group\":\"%s\",\"Name\":\"%s\",\"Size\":\"%u\"}",
                             first ? "" : ",", b->name1, b->name2, (unsigned)b->length);
    first = 0;
  }
  used += (size_t)snprintf(list + used, sizeof list - used, "]}");
  QueueTerminated(p, 0x3F, 0x71, 0x40, list, used);
}

static void AnswerDeviceCommand(ScriptedPrinter *p, uint8_t function, const uint8_t *payload,
                                size_t length) {
  switch (function) {
    case 0x31: AnswerInfoRequest(p, payload, length); break;
    case 0x32: AnswerInfoWrite(p, payload, length); break;
    case 0x33: AnswerBlockWrite(p, payload, length); break;
    case 0x34: AnswerBlockRead(p, payload, length); break;
    case 0x35: AnswerBlockDelete(p, payload, length); break;
    case 0x36: AnswerBlockList(p); break;
    default: p->unknownBytes++; break;
  }
}

/* Gives up a single byte, so that parsing tries again at the next one. */
static size_t SkipByte(ScriptedPrinter *p) {
  p->unknownBytes++;
  return 1;
}

/* Handles the command at the start of the input; returns the bytes it took, 0 when the
 * command is not complete yet. */
static size_t TakeCommand(ScriptedPrinter *p) {
  const uint8_t *in = p->input;
  size_t n = p->inputLength, length;
  if (in[0] == 0x06) {
    p->acks++;
    /* With nothing waiting this adds no bytes, and clearing the length keeps a second ACK from
       repeating the block. */
    Queue(p, p->pending, p->pendingLength);
    p->pendingLength = 0;
    return 1;
  }
  if (in[0] == 0x1B) {
    if (n < 2) return 0;
    if (in[1] != 0x40) return SkipByte(p);
    p->resets++;
    return 2;
  }
  if (in[0] == 0x10) {
    if (n < 12) return 0;
    if (in[1] != 0x14 || in[2] != 0x06 || in[3] != 0x01 ||
        memcmp(in + 5, kModeSuffix, sizeof kModeSuffix) != 0) {
      return SkipByte(p);
    }
    if (in[4] == 0x03) {
      p->modeIns++;
    } else if (in[4] == 0x01) {
      p->modeOuts++;
    } else {
      return SkipByte(p);
    }
    Queue(p, kModeAccepted, sizeof kModeAccepted);
    return 12;
  }
  if (in[0] == 0x1D) {
    if (n < 3) return 0;
    if (in[2] != 0x49) return SkipByte(p);
    if (in[1] == 0x28) { /* GS ( I: 2-byte length */
      if (n < 5) return 0;
      length = (size_t)in[3] | (size_t)in[4] << 8;
      /* The length includes the function byte, so 0 would leave no function to read and make
         length - 1 wrap around. */
      if (length == 0) return SkipByte(p);
      if (n < 5 + length) return 0;
      AnswerDeviceCommand(p, in[5], in + 6, length - 1);
      return 5 + length;
    }
    if (in[1] == 0x38) { /* GS 8 I: 4-byte length */
      if (n < 7) return 0;
      /* For example, 0A 00 00 00 means 10 bytes, the function and 9 of payload, and the whole
         command takes 17. */
      length = (size_t)in[3] | (size_t)in[4] << 8 | (size_t)in[5] << 16 | (size_t)in[6] << 24;
      if (length == 0) return SkipByte(p);
      /* Such a command could never become complete in the buffer, and waiting for it would block
         everything behind it, so all the input is dropped. */
      if (length > sizeof p->input - 7) {
        p->overflows++;
        return n;
      }
      if (n < 7 + length) return 0;
      AnswerDeviceCommand(p, in[7], in + 8, length - 1);
      return 7 + length;
    }
  }
  return SkipByte(p);
}

void PrinterInit(ScriptedPrinter *printer, const char *deviceInfo) {
  memset(printer, 0, sizeof *printer);
  printer->deviceInfo = deviceInfo;
  /* 0 and 1 are real parameters, so -1 stands for no request yet. */
  printer->lastInfoParameter = -1;
  printer->lastBlockForm = -1;
}

void PrinterWrite(ScriptedPrinter *printer, const uint8_t *bytes, size_t count) {
  size_t taken;
  if (printer->inputLength + count > sizeof printer->input) {
    printer->overflows++;
    return;
  }
  memcpy(printer->input + printer->inputLength, bytes, count);
  printer->inputLength += count;
  /* One write may hold several commands, and one command may be spread over several writes; an
     incomplete one stays at the front until more bytes come. */
  while (printer->inputLength > 0 && (taken = TakeCommand(printer)) > 0) {
    memmove(printer->input, printer->input + taken, printer->inputLength - taken);
    printer->inputLength -= taken;
  }
}

size_t PrinterRead(ScriptedPrinter *printer, uint8_t *buffer, size_t size) {
  /* A short buffer gets the first part and the rest moves to the front for the next read; 0 means
     nothing is queued. */
  size_t n = printer->outputLength < size ? printer->outputLength : size;
  memcpy(buffer, printer->output, n);
  memmove(printer->output, printer->output + n, printer->outputLength - n);
  printer->outputLength -= n;
  return n;
}
