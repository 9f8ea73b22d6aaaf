/* Control of the fake D2XX provider, for tests and fuzzers.
 *
 * The fake libftd2xx.so (FTD2XX.dll on Windows) defines every D2XX call of d2xx_api.h over an
 * imaginary bridge with one attached board. Nothing moves on its own and nothing waits: a test
 * scripts the board's replies, injects failures and reads back a log of every call.
 *
 * - The attached board has the description "TarvikDevice" and opens only by description. One
 *   handle can be open at a time, as with a real bridge; a second open fails with
 *   FT_DEVICE_NOT_OPENED until the first is closed.
 * - Each scripted reply waits until the next successful FT_Write and is then appended to the
 *   receive queue. With no scripted reply waiting, a write whose command byte (byte 2) has a
 *   command reply set gets that reply, every time. FT_Purge with bit 0 empties the queue.
 *   Injected bytes join it at once.
 * - FT_Read returns at once with FT_OK and min(length, queued) bytes; a short count is what a
 *   read time-out looks like. Only a read delay set by a test makes it wait, and then before
 *   it looks at the queue, as a bridge waits for a reply it reads at the end.
 * - A late reply joins the queue just after the next FT_Purge of the receive queue: the reply
 *   to an earlier request that arrives after the next call's purge.
 * - A forced status makes a call return it and do nothing else: no output is written and no
 *   byte moves. It is checked before the handle; a call on a handle that is not open returns
 *   FT_INVALID_HANDLE.
 * - Every call is logged, failed ones included.
 *
 * Plain C with fixed-width types only, so that C and C++ tests and fuzzers on any platform can
 * drive it. Every function, D2XX call or control, is safe from any thread: each runs whole under
 * one lock of the fake's, so a test may script the fake while the library calls it. */
#ifndef TARVIK_PROVIDERS_FAKE_FAKE_D2XX_H
#define TARVIK_PROVIDERS_FAKE_FAKE_D2XX_H

#include <stdint.h>

#if defined(_WIN32)
#if defined(D2XX_PROVIDER_BUILD)
#define FAKE_D2XX_API __declspec(dllexport)
#else
#define FAKE_D2XX_API
#endif
#elif defined(D2XX_PROVIDER_BUILD)
#define FAKE_D2XX_API __attribute__((visibility("default")))
#else
#define FAKE_D2XX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The D2XX calls, as the control functions and the log name them. */
enum {
  FAKE_D2XX_GET_LIBRARY_VERSION = 0,
  FAKE_D2XX_OPEN_EX,
  FAKE_D2XX_CLOSE,
  FAKE_D2XX_PURGE,
  FAKE_D2XX_SET_BAUD_RATE,
  FAKE_D2XX_SET_TIMEOUTS,
  FAKE_D2XX_SET_DATA_CHARACTERISTICS,
  FAKE_D2XX_SET_FLOW_CONTROL,
  FAKE_D2XX_SET_RTS,
  FAKE_D2XX_CLR_RTS,
  FAKE_D2XX_WRITE,
  FAKE_D2XX_READ,
  FAKE_D2XX_SET_LATENCY_TIMER,
  FAKE_D2XX_CALL_COUNT
};

#define FAKE_D2XX_DEFAULT_LIBRARY_VERSION 0x00030118u
#define FAKE_D2XX_DESCRIPTION_SIZE 64
#define FAKE_D2XX_DATA_SIZE 256

/* One logged call. args holds the call's number arguments in argument order:
 *   FT_GetLibraryVersion: the version handed out        FT_OpenEx: flags
 *   FT_Purge: mask          FT_SetBaudRate: baud         FT_SetTimeouts: read ms, write ms
 *   FT_SetDataCharacteristics: word length, stop bits, parity
 *   FT_SetFlowControl: flow control, xon, xoff           FT_Write, FT_Read: length
 *   FT_SetLatencyTimer: milliseconds
 * Unused entries are 0. */
typedef struct FakeD2xxCall {
  uint32_t call;   /* FAKE_D2XX_... */
  uint32_t status; /* what the call returned */
  /* The handle argument; for FT_OpenEx the handle handed out (0 when it failed). */
  uintptr_t handle;
  uint32_t args[3];
  /* FT_OpenEx with flags 1 or 2: its string argument, cut to FAKE_D2XX_DESCRIPTION_SIZE - 1. */
  char description[FAKE_D2XX_DESCRIPTION_SIZE];
  /* FT_Write, FT_Read on success: the count stored through the count pointer. */
  uint32_t reported_count;
  /* FT_Write: the bytes the caller passed, whether the write failed or not; FT_Read: the bytes
   * copied to the caller. dataLength is their full number; data holds the first
   * FAKE_D2XX_DATA_SIZE of them. */
  uint32_t data_length;
  uint8_t data[FAKE_D2XX_DATA_SIZE];
} FakeD2xxCall;

/* Back to the state at load: default version and description, nothing open, nothing queued or
 * forced, empty log, handle numbering restarted. */
FAKE_D2XX_API void fake_d2xx_reset(void);
/* Empties the log and nothing else. */
FAKE_D2XX_API void fake_d2xx_clear_log(void);

/* The version FT_GetLibraryVersion hands out (0x00MMmmbb). */
FAKE_D2XX_API void fake_d2xx_set_library_version(uint32_t version);
/* The attached board's description; NULL means no board is attached. */
FAKE_D2XX_API void fake_d2xx_set_description(const char* description);
/* The handle value the next successful FT_OpenEx hands out (0: the next default value). By
 * default every open hands out a new, distinct, non-null value. */
FAKE_D2XX_API void fake_d2xx_set_next_handle(uintptr_t handle);
/* The handle that is open now, 0 when none is. */
FAKE_D2XX_API uintptr_t fake_d2xx_open_handle(void);

/* Makes every call of `call` return `status` from now on; FT_OK turns that off. */
FAKE_D2XX_API void fake_d2xx_set_status(uint32_t call, uint32_t status);
/* Queues a status for the next call of `call` that has none queued before it. FT_OK queued
 * means "behave normally that time", so a test can fail the second read, say. A queued status
 * takes precedence over the persistent one. */
FAKE_D2XX_API void fake_d2xx_fail_next(uint32_t call, uint32_t status);
/* The next successful FT_Write or FT_Read (call) reports `count` instead of the bytes it moved. */
FAKE_D2XX_API void fake_d2xx_misreport_next_count(uint32_t call, uint32_t count);

/* Queues one reply of the board; it becomes readable after the next successful FT_Write. */
FAKE_D2XX_API void fake_d2xx_queue_reply(const uint8_t* bytes, uint32_t length);
/* The reply every successful FT_Write of a request with this command code gets when no queued
 * reply is waiting, from now until fake_d2xx_reset; NULL bytes remove it. */
FAKE_D2XX_API void fake_d2xx_set_command_reply(uint8_t code, const uint8_t* bytes, uint32_t length);
/* Appends bytes to the receive queue now, such as the late tail of an earlier reply. */
FAKE_D2XX_API void fake_d2xx_inject_received(const uint8_t* bytes, uint32_t length);
/* Bytes waiting in the receive queue. */
FAKE_D2XX_API uint32_t fake_d2xx_received_pending(void);
/* Each FT_Read hands out at most maxBytes (0: no limit), so one reply takes several reads. */
FAKE_D2XX_API void fake_d2xx_set_read_chunk(uint32_t max_bytes);
/* Queues bytes that join the receive queue just after the next successful FT_Purge with bit 0;
 * several queued join after one purge each, in order. */
FAKE_D2XX_API void fake_d2xx_queue_late_reply(const uint8_t* bytes, uint32_t length);
/* Every FT_Read first sleeps this many ms (0: none), without holding up the control functions,
 * so that calls take the time a board's answer takes. */
FAKE_D2XX_API void fake_d2xx_set_read_delay(uint32_t ms);

/* The log, oldest call first. fake_d2xx_get_call returns 1 and fills *record when index is
 * below the count, else returns 0. */
FAKE_D2XX_API uint32_t fake_d2xx_call_count(void);
FAKE_D2XX_API int32_t fake_d2xx_get_call(uint32_t index, FakeD2xxCall* record);
/* "FT_Read" and so on; "?" for a number that names no call. */
FAKE_D2XX_API const char* fake_d2xx_call_name(uint32_t call);

#ifdef __cplusplus
}
#endif

#endif
