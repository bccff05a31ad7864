/* Writes an Intel HEX firmware as a build script leaves one: data records of
 * 16 bytes, the serial's string descriptor (UTF-16LE, as the USB driver
 * keeps it) in the first of them, filler after it (an extended linear
 * address record before each 64 KiB), as long as the file
 * stays within BYTES bytes, then the end record. For the benchmark's build scripts.
 *   hex_firmware SERIAL BYTES FILE   (SERIAL of ASCII characters) */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void record(FILE* out, unsigned address, const unsigned char* data, unsigned count,
                   unsigned type) {
  unsigned sum = count + (address >> 8) + (address & 0xFF) + type;
  fprintf(out, ":%02X%04X%02X", count, address & 0xFFFF, type);
  for (unsigned i = 0; i < count; ++i) {
    fprintf(out, "%02X", data[i]);
    sum += data[i];
  }
  fprintf(out, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: hex_firmware SERIAL BYTES FILE\n");
    return 2;
  }
  const char* serial = argv[1];
  const long bytes = atol(argv[2]);
  FILE* out = fopen(argv[3], "wb");
  if (out == NULL) return 1;
  /* The descriptor: its length, type 3, then the characters. */
  unsigned char memory[2 + 2 * 64];
  const size_t length = strlen(serial) > 64 ? 64 : strlen(serial);
  memory[0] = (unsigned char)(2 + 2 * length);
  memory[1] = 3;
  for (size_t i = 0; i < length; ++i) {
    memory[2 + 2 * i] = (unsigned char)serial[i];
    memory[3 + 2 * i] = 0;
  }
  const unsigned size = (unsigned)(2 + 2 * length);
  unsigned address = 0;
  long written = 0;
  unsigned char chunk[16];
  for (unsigned at = 0; at < size; at += 16) {
    const unsigned count = size - at < 16 ? size - at : 16;
    memcpy(chunk, memory + at, count);
    record(out, address, chunk, count, 0);
    address += count;
    written += 11 + 2 * (long)count + 2;
  }
  /* The filler in whole records from the next 16-byte boundary on. */
  address = (address + 15) & ~15u;
  for (unsigned i = 0; i < 16; ++i) chunk[i] = (unsigned char)(0x0C + i);
  while (written + 17 + 45 + 13 <= bytes) {
    if ((address & 0xFFFF) == 0 && address != 0) {
      /* An extended linear address record past each 64 KiB. */
      unsigned char base[2] = {(unsigned char)(address >> 24), (unsigned char)(address >> 16)};
      record(out, 0, base, 2, 4);
      written += 17;
    }
    record(out, address & 0xFFFF, chunk, 16, 0);
    address += 16;
    written += 45;
  }
  record(out, 0, NULL, 0, 1);
  return fclose(out) == 0 ? 0 : 1;
}
