/*
 * Demonstration firmware for trying the firmware tool from start to end.
 * It is not the device maker's firmware and does no USB at all: it only
 * puts the serial number that the tool wrote into usbdrv/usbconfig.h into
 * flash, laid out as a USB string descriptor, so the serial can be found
 * again in the finished .hex file.
 */
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <stdint.h>

#include "../usbdrv/usbconfig.h"

#if !defined(USB_CFG_SERIAL_NUMBER) || !defined(USB_CFG_SERIAL_NUMBER_LEN)
#error "usbdrv/usbconfig.h defines no serial number"
#endif

/*
 * String descriptor as a device sends it: the first word carries the type
 * (3 = string) in its high byte and the descriptor's size in bytes in its
 * low byte, then one UTF-16 code unit per character follows.
 */
__attribute__((used)) const int serialNumberDescriptor[USB_CFG_SERIAL_NUMBER_LEN + 1] PROGMEM = {
    (3 << 8) | (2 * USB_CFG_SERIAL_NUMBER_LEN + 2),
    USB_CFG_SERIAL_NUMBER,
};

int main(void) {
  /* Put the descriptor's size byte on port B, then idle. */
  DDRB = 0xff;
  PORTB = pgm_read_byte((const uint8_t*)serialNumberDescriptor);
  for (;;) {
  }
}
