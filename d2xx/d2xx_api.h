/* The D2XX driver calls this project uses, declared in our own words.
 *
 * The library binds these by name to a separate provider: FTDI's FTD2XX.dll or libftd2xx.so,
 * our Linux provider on the kernel serial driver, or the test fake. Every width is fixed:
 * statuses, counts and masks are 32-bit unsigned, the handle is pointer-sized. */
#ifndef TARVIK_D2XX_D2XX_API_H
#define TARVIK_D2XX_D2XX_API_H

#include <stdint.h>

#if defined(_WIN32)
#define D2XX_CALL __stdcall
#else
#define D2XX_CALL
#endif

/* Set by a provider's own build so that its definitions are exported. */
#if defined(D2XX_PROVIDER_BUILD) && !defined(_WIN32)
#define D2XX_EXPORT __attribute__((visibility("default")))
#else
#define D2XX_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t FT_STATUS;
typedef void* FT_HANDLE;

enum {
  FT_OK = 0,
  FT_INVALID_HANDLE = 1,
  FT_DEVICE_NOT_FOUND = 2,
  FT_DEVICE_NOT_OPENED = 3,
  FT_IO_ERROR = 4,
  FT_INSUFFICIENT_RESOURCES = 5,
  FT_INVALID_PARAMETER = 6,
  FT_INVALID_BAUD_RATE = 7,
  FT_NOT_SUPPORTED = 17,
  FT_OTHER_ERROR = 18
};

enum { FT_OPEN_BY_SERIAL_NUMBER = 1, FT_OPEN_BY_DESCRIPTION = 2, FT_OPEN_BY_LOCATION = 4 };
enum { FT_PURGE_RX = 1, FT_PURGE_TX = 2 };
enum { FT_BITS_7 = 7, FT_BITS_8 = 8 };
enum { FT_STOP_BITS_1 = 0, FT_STOP_BITS_2 = 2 };
enum { FT_PARITY_NONE = 0, FT_PARITY_ODD = 1, FT_PARITY_EVEN = 2, FT_PARITY_MARK = 3, FT_PARITY_SPACE = 4 };
enum { FT_FLOW_NONE = 0x0000, FT_FLOW_RTS_CTS = 0x0100, FT_FLOW_DTR_DSR = 0x0200, FT_FLOW_XON_XOFF = 0x0400 };

/* Version as 0x00MMmmbb, each byte two BCD digits: 3.01.18 is 0x00030118. Needs no handle. */
D2XX_EXPORT FT_STATUS D2XX_CALL FT_GetLibraryVersion(uint32_t* version);

/* With FT_OPEN_BY_DESCRIPTION, arg is a NUL-terminated USB product description. */
D2XX_EXPORT FT_STATUS D2XX_CALL FT_OpenEx(void* arg, uint32_t flags, FT_HANDLE* handle);
D2XX_EXPORT FT_STATUS D2XX_CALL FT_Close(FT_HANDLE handle);

/* mask: FT_PURGE_RX and/or FT_PURGE_TX. */
D2XX_EXPORT FT_STATUS D2XX_CALL FT_Purge(FT_HANDLE handle, uint32_t mask);
D2XX_EXPORT FT_STATUS D2XX_CALL FT_SetBaudRate(FT_HANDLE handle, uint32_t baud_rate);
/* Each time-out is a total for one FT_Read or FT_Write call, in milliseconds. */
D2XX_EXPORT FT_STATUS D2XX_CALL FT_SetTimeouts(FT_HANDLE handle, uint32_t read_timeout_ms, uint32_t write_timeout_ms);
D2XX_EXPORT FT_STATUS D2XX_CALL FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t word_length, uint8_t stop_bits,
                                                          uint8_t parity);
D2XX_EXPORT FT_STATUS D2XX_CALL FT_SetFlowControl(FT_HANDLE handle, uint16_t flow_control, uint8_t xon, uint8_t xoff);
D2XX_EXPORT FT_STATUS D2XX_CALL FT_SetRts(FT_HANDLE handle);
D2XX_EXPORT FT_STATUS D2XX_CALL FT_ClrRts(FT_HANDLE handle);
/* How long the bridge holds back received bytes that do not fill a USB packet, 2 to 255 ms. */
D2XX_EXPORT FT_STATUS D2XX_CALL FT_SetLatencyTimer(FT_HANDLE handle, uint8_t timer_ms);

/* Both return FT_OK with a short count when the time-out ran out before length bytes moved. */
D2XX_EXPORT FT_STATUS D2XX_CALL FT_Write(FT_HANDLE handle, void* buffer, uint32_t length, uint32_t* written);
D2XX_EXPORT FT_STATUS D2XX_CALL FT_Read(FT_HANDLE handle, void* buffer, uint32_t length, uint32_t* received);

#ifdef __cplusplus
}
#endif

#endif
