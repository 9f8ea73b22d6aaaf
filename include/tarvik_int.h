/**
 * @file tarvik_int.h
 * The Tarvik-Int library: a host program's interface to the Tarvik watchdog board.
 *
 * The board sits behind an FTDI USB-to-serial bridge. A host calls WD_Open() once, then one
 * WD_ function per board operation, then WD_Close(). Each board call sends one checksummed
 * request frame and reads one reply frame through the D2XX driver library.
 *
 * Statuses. Every function returns a WD_STATUS; WD_OK (0) is success. After a failure,
 * WD_GetErrorInfoMsg() gives two short texts that explain it. The library never prints or
 * logs anything itself.
 *
 * Outputs. A board call writes its output arguments only when it returns WD_OK: after any
 * other status every output keeps what the caller had put in it. Two outputs add bits
 * instead of assigning (the flags of WD_GetDeviceInfo()), and one is set to 1 or left
 * alone (the flag of WD_SetPowerOnDlyTimes()).
 *
 * Values. Integer arguments are cut to the width of their field on the line (8 or 16 bits,
 * 5 for the temperature offset) without a status: only the low bits travel. So
 * WD_SetWdogTimes(h, 65566, -1, 0) stores a time-out of 30 (65566 is 0x1001E) and a re-arm
 * time of 65535 (-1 is 0xFFFF). Check ranges before the call. 16-bit values travel high byte
 * first. Outputs are widened to 32 bits, zero-extended unless a function says sign-extended.
 *
 * Meanings and units. The library gives the values no meaning; the board's firmware does, and
 * the docs below say what it does (the simulator tarvik-boardsim models the same). Times are in
 * seconds unless a function says otherwise; the relay pulse is in 100 ms units, the buzzer's
 * times in 10 ms units, the PC reset pulse in ms, the temperature in degrees Celsius.
 *
 * Keeping the watchdog tickled. Once enabled (WD_EnableDisable(h, WD_ENABLE)), the board resets
 * the PC when its time-out (wdogTime1 of WD_SetWdogTimes()) passes without a valid request.
 * Every valid request tickles it, whatever the command: a read such as WD_GetTempTickle() every
 * few seconds keeps it quiet. After a reset the board waits the re-arm time (wdogTime2) before it
 * counts again.
 *
 * Blocking. Each board call writes one request and waits for one reply, with a 750 ms time-out
 * for each: a call returns within about 1.5 s even when the board is silent, and within a few ms
 * when it answers. WD_Open() does not talk to the board and returns at once.
 *
 * A late reply. A reply carries no command code, so one that comes after its call gave up
 * (WD_ERR_READ, "WD Read Count Fail") could pass for the answer to the next request of the same
 * reply length. Every exchange first drops what has arrived since the last one. After a reply
 * that came short, the next exchange also lets the line fall quiet before it writes: it reads
 * and drops whatever still comes until 20 ms pass without a byte, for at most 100 ms, which
 * that call adds to its time. Protected: a late reply, or the rest of a cut one, that arrives
 * before the next call or while it waits for quiet. Not protected: a reply that starts more
 * than 20 ms after the next call began, or one that comes after a call that got a whole reply
 * (the library then has no sign that anything is still on its way); such a reply can be taken
 * for a later call's answer when its length matches, and otherwise fails that call
 * (WD_ERR_READ or WD_ERR_REPLY_CHECKSUM). A call after one that succeeded makes no driver call
 * and sends no byte more than before.
 *
 * A device that goes away. When the board is unplugged (or the simulator ends) during or
 * between calls, the call that sees it fails (WD_ERR_WRITE or WD_ERR_READ; through the Linux
 * provider with extended FT code 4), and so does every later call on that handle, even once the
 * board is back: call WD_Close(), then WD_Open() again.
 *
 * Threads. Every function may be called from any number of threads at once. The library
 * keeps one connection for the whole process, shared by every thread, and one lock that
 * WD_Open(), WD_Close() and each board command hold from their first step to their last: two
 * exchanges never share the line, and WD_Close() waits for a running exchange to end. The lock
 * is handed over in the order the calls came: a call waits at most for the calls that were
 * already waiting when it came, each of which returns within about 1.5 s (1.6 s after a short
 * reply, see above), however often other threads call in meanwhile. With N calls queued
 * before it, a call returns within about (N + 1) x 1.5 s. The lock needs no set-up: no
 * function has to be called first. The two texts are kept per thread, as
 * errno is: WD_GetErrorInfoMsg() gives the texts of the calling thread's own last call, whatever
 * other threads did since. WD_GetErrorInfoMsg() and WD_GetDllVersion() never wait for the lock.
 *
 * Calling convention. On Windows every export is __stdcall (WD_CALL) and exported under
 * its undecorated name; elsewhere WD_CALL is empty.
 */
#ifndef TARVIK_INT_H
#define TARVIK_INT_H

#include <stdint.h>

#if defined(_WIN32)
#define WD_CALL __stdcall
#else
#define WD_CALL
#endif

#if defined(TARVIK_INT_BUILD) && !defined(_WIN32)
#define WD_EXPORT __attribute__((visibility("default")))
#else
#define WD_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** The connection handle that WD_Open() gives out. Opaque: only pass it back. */
typedef void* WD_HANDLE;

/** A status code: 32-bit signed, 0 is success. */
typedef int32_t WD_STATUS;

/** @name Status codes
 * The culprit of each failure is named in brackets.
 * @{ */
#define WD_OK 0                    /**< Success. */
#define WD_ERR_NO_DRIVER 1         /**< [driver] No D2XX library, one lacking a call, or its version query failed. */
#define WD_ERR_DRIVER_TOO_OLD 2    /**< [driver] The D2XX library is older than 3.01.12. */
#define WD_ERR_NOT_FOUND 3         /**< [device] No board with the description "TarvikDevice". */
#define WD_ERR_OPEN_FAILED 4       /**< [driver] The bridge was found but would not open. */
#define WD_ERR_BAD_HANDLE 5        /**< [caller] Not the handle of the open connection. */
#define WD_ERR_COMM_INIT 6         /**< [driver] A line set-up call failed; the handle is out. */
#define WD_ERR_READ 8              /**< [driver/device] Read failed, or the reply had the wrong length. */
#define WD_ERR_WRITE 9             /**< [driver] The request could not be written. */
#define WD_ERR_REPLY_CHECKSUM 10   /**< [device] The reply's checksum is wrong. */
#define WD_ERR_REQUEST_CHECKSUM 11 /**< [device] The board says the request's checksum was wrong. */
#define WD_ERR_BAD_COMMAND 12      /**< [device] The board does not know the command. */
#define WD_ERR_INFO_FORMAT 13      /**< [device] The device info record does not start with 1. */
#define WD_ERR_NULL_POINTER 14     /**< [caller] A pointer argument is null; nothing was sent. */
#define WD_CLOSE_FAILED (-1)       /**< [driver] The driver's close failed. */
/** @} */

/** Size of each message text, NUL included: give WD_GetErrorInfoMsg() two buffers of this size. */
#define WD_MESSAGE_SIZE 192

/** The value WD_GetDllVersion() gives. */
#define WD_DLL_VERSION 0x00010300u

/** @name Request values the board understands
 * The library sends these bytes as they are; their meaning is the board's firmware's, as the
 * function docs below say. Passing the names keeps a host readable.
 * @{ */
#define WD_GETSET_READ 0         /**< getSet: read the setting; the new value sent with it is ignored. */
#define WD_GETSET_WRITE 1        /**< getSet: write the new value (the board takes any value but 0 as a write). */
#define WD_DISABLE 0             /**< enable of WD_EnableDisable() and WD_EnableDisablePcReset(): off. */
#define WD_ENABLE 1              /**< enable: on. WD_EnableDisable() takes any value but 0 as on. */
#define WD_RELAY_OFF 0           /**< relayRequest of WD_GetSetAuxRelay(): release the relay. */
#define WD_RELAY_ON 1            /**< relayRequest: energise the relay. */
#define WD_RELAY_PULSE 2         /**< relayRequest: energise it for the stored relay pulse; any other value reads. */
#define WD_BUZZER_ON 1           /**< buzzerByte0 of WD_SetBuzzer(): sound. */
#define WD_BUZZER_OFF 2          /**< buzzerByte0: silence. */
#define WD_BUZZER_BEEP 3         /**< buzzerByte0: beep; any other value (0 included) only reads. */
#define WD_RESET_COUNT_READ 0    /**< option of WD_GetResetCount(): read the count. */
#define WD_RESET_COUNT_CLEAR 1   /**< option: read the count, then clear it. */
#define WD_IP_SELECTOR_READ 0x80 /**< bit 7 of a selector: a read. WD_SetIpAddresses() must send it clear. */
/** flagsB of WD_GetDeviceInfo(): set while the watchdog is enabled (record byte 3, bit 0). */
#define WD_FLAGS_B_WATCHDOG_ON 0x10
/** flagsB: set while the board's PC reset is enabled (record byte 3, bit 1). */
#define WD_FLAGS_B_PC_RESET_ON 0x40
/** @} */

/** @defgroup messages Status texts and version
 * Work with or without an open connection and never wait for another thread's call; neither
 * empties nor writes the library's texts.
 * @{ */

/**
 * Copies the error text and then the info text of the calling thread's last failure.
 * @param[out] errorText at least WD_MESSAGE_SIZE bytes; always NUL-terminated.
 * @param[out] infoText at least WD_MESSAGE_SIZE bytes; always NUL-terminated.
 * @return WD_OK, or WD_ERR_NULL_POINTER with neither buffer written.
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetErrorInfoMsg(char* errorText, char* infoText);

/**
 * Gives the library's own version, WD_DLL_VERSION.
 * @param[out] version
 * @return WD_OK, or WD_ERR_NULL_POINTER.
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetDllVersion(uint32_t* version);
/** @} */

/** @defgroup connection Connection
 * @{ */

/**
 * Loads the D2XX library if it is not loaded yet (FTD2XX.dll, libftd2xx.so) and binds its calls
 * by name, checks its version, opens the bridge by its description "TarvikDevice" and
 * sets the line up (18468 baud, 8N1, no flow control, 750 ms time-outs, RTS on), then asks for
 * a 2 ms latency timer, which only speeds short replies up: its answer changes neither the status
 * nor the texts. An open connection is closed first. On success the info text holds the D2XX
 * version line.
 * @param[out] handleOut written on WD_OK and on WD_ERR_COMM_INIT only.
 * @return WD_OK, WD_ERR_NO_DRIVER, WD_ERR_DRIVER_TOO_OLD, WD_ERR_NOT_FOUND, WD_ERR_OPEN_FAILED,
 *         WD_ERR_COMM_INIT (the bridge is open: pass the handle to WD_Close()) or WD_ERR_NULL_POINTER.
 */
WD_EXPORT WD_STATUS WD_CALL WD_Open(WD_HANDLE* handleOut);

/**
 * Clears RTS and closes the bridge. The connection is closed whatever the driver answers.
 * @param[in] handle the handle of the open connection.
 * @return WD_OK, WD_ERR_BAD_HANDLE (not open, or another handle; nothing happens) or WD_CLOSE_FAILED.
 */
WD_EXPORT WD_STATUS WD_CALL WD_Close(WD_HANDLE handle);
/** @} */

/** @defgroup board_commands Board commands
 * Every function here empties both texts, checks the handle (WD_ERR_BAD_HANDLE, nothing sent),
 * then its pointers (WD_ERR_NULL_POINTER, nothing sent), then runs one exchange. Each may
 * return WD_OK, WD_ERR_BAD_HANDLE, WD_ERR_NULL_POINTER (if it has pointers) or an exchange
 * failure: WD_ERR_READ, WD_ERR_WRITE, WD_ERR_REPLY_CHECKSUM, WD_ERR_REQUEST_CHECKSUM,
 * WD_ERR_BAD_COMMAND. Outputs are written only on WD_OK, in argument order.
 * @{ */

/** @name Board identity and status
 * @{ */

/**
 * Reads the 60-byte device info record (command 0x01) and decodes a few of its fields.
 * @param[in] handle
 * @param[in,out] flagsA bits OR-ed in: 0x01 or 0x02, and up to 0x7C; never cleared.
 * @param[out] infoByte record byte 7, 0 to 255: the firmware revision.
 * @param[out] infoWord record bytes 9 and 10, 0 to 65535: the board's serial number.
 * @param[out] infoSignedWord record bytes 22 and 23, sign-extended, -32768 to 32767: a calibration word.
 * @param[in,out] flagsB bits OR-ed in, up to 0x7F; never cleared. WD_FLAGS_B_WATCHDOG_ON is set
 *             while the watchdog is enabled, WD_FLAGS_B_PC_RESET_ON while the PC reset is.
 * @return as the group, or WD_ERR_INFO_FORMAT (record byte 0 is not 1; both texts empty).
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetDeviceInfo(WD_HANDLE handle, int32_t* flagsA, int32_t* infoByte, int32_t* infoWord,
                                             int32_t* infoSignedWord, int32_t* flagsB);

/**
 * Reads the device info record (command 0x01) and gives its MAC address, record bytes 38 to 43.
 * @param[in] handle
 * @param[out] macAddress 6 bytes; nothing is written after them.
 * @return as the group, or WD_ERR_INFO_FORMAT.
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetMacAddress(WD_HANDLE handle, uint8_t* macAddress);

/**
 * Reads the temperature and tickle state (command 0x02).
 * @param[in] handle
 * @param[out] temperature signed, -128 to 127: degrees Celsius, the stored offset included.
 * @param[out] tickleFlag 1 if the valid request before this one came less than 1 s earlier, else 0.
 * @param[out] extraValue 0 to 65535: milliseconds since that request (65535 means as long or longer).
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetTempTickle(WD_HANDLE handle, int32_t* temperature, int32_t* tickleFlag,
                                             int32_t* extraValue);
/** @} */

/** @name Watchdog timing and reset control
 * @{ */

/**
 * Writes the two power-on delay times and a flags byte (command 0x03). With both times and the
 * flags 0 the request is the read's, and the board changes nothing.
 * @param[in] handle
 * @param[in] delayTime1 seconds, low 16 bits sent.
 * @param[in] delayTime2 seconds, low 16 bits sent.
 * @param[in] flags low 8 bits sent; bit 0 asks the board to confirm the write.
 * @param[out] flagOut set to 1 when bit 0 of flags and bit 0 of the reply's D4 are both 1;
 *             otherwise left as it was, never cleared. Set it to 0 first for a definite answer.
 */
WD_EXPORT WD_STATUS WD_CALL WD_SetPowerOnDlyTimes(WD_HANDLE handle, int32_t delayTime1, int32_t delayTime2,
                                                  int32_t flags, int32_t* flagOut);

/**
 * Reads the two power-on delay times (command 0x03 with all parameters 0).
 * @param[in] handle
 * @param[out] delayTime1Out seconds, 0 to 65535.
 * @param[out] delayTime2Out seconds, 0 to 65535.
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetPowerOnDlyTimes(WD_HANDLE handle, int32_t* delayTime1Out, int32_t* delayTime2Out);

/**
 * Writes the two watchdog times and a flags byte (command 0x04). Needs the full 12-byte reply.
 * With both times and the flags 0 the request is the read's, and the board changes nothing.
 * @param[in] handle
 * @param[in] wdogTime1 the time-out in seconds, low 16 bits sent: without a valid request for
 *            this long, the enabled watchdog resets the PC. 0: never.
 * @param[in] wdogTime2 the re-arm time in seconds, low 16 bits sent: the wait after a reset.
 * @param[in] flags low 8 bits sent; stored by the board, no effect.
 */
WD_EXPORT WD_STATUS WD_CALL WD_SetWdogTimes(WD_HANDLE handle, int32_t wdogTime1, int32_t wdogTime2, int32_t flags);

/**
 * Reads the four watchdog times (command 0x04 with all parameters 0).
 * @param[in] handle
 * @param[out] wdogTime1Out the time-out, seconds, 0 to 65535.
 * @param[out] wdogTime2Out the re-arm time, seconds, 0 to 65535.
 * @param[out] wdogTime3Out seconds left on the countdown, 0 while the watchdog is off.
 * @param[out] wdogTime4Out seconds since the board started, 0 to 65535 (saturating).
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetWdogTimes(WD_HANDLE handle, int32_t* wdogTime1Out, int32_t* wdogTime2Out,
                                            int32_t* wdogTime3Out, int32_t* wdogTime4Out);

/**
 * Enables or disables the watchdog (command 0x07).
 * @param[in] handle
 * @param[in] enable low 8 bits sent: WD_DISABLE (0) disables, any other value (WD_ENABLE)
 *            enables and restarts the countdown from the time-out.
 */
WD_EXPORT WD_STATUS WD_CALL WD_EnableDisable(WD_HANDLE handle, int32_t enable);

/**
 * Reads the reset count (command 0x08).
 * @param[in] handle
 * @param[in] option low 8 bits sent: WD_RESET_COUNT_CLEAR (1) reads and then clears the count,
 *            any other value (WD_RESET_COUNT_READ) only reads.
 * @param[out] resetCountOut how many times the board has reset the PC, 0 to 255 (saturating).
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetResetCount(WD_HANDLE handle, int32_t option, int32_t* resetCountOut);

/**
 * Enables or disables the board's PC reset (command 0x0D).
 * @param[in] handle
 * @param[in] enable low 8 bits sent: WD_DISABLE (0) or WD_ENABLE (1); any other value only reads.
 * @param[in] value the reset pulse length in ms, low 16 bits sent; 0 keeps the stored one.
 * @param[out] valueOut the reset pulse length in ms the board keeps, 0 to 65535.
 */
WD_EXPORT WD_STATUS WD_CALL WD_EnableDisablePcReset(WD_HANDLE handle, int32_t enable, int32_t value, int32_t* valueOut);
/** @} */

/** @name Inputs, outputs and stored settings
 * A getSet argument is sent as one byte: WD_GETSET_READ (0) reads, any other value
 * (WD_GETSET_WRITE) writes the new value. The library sends the new value and writes the
 * outputs whatever getSet holds; the outputs are the board's state after the request.
 * @{ */

/**
 * Reads an analog and a digital input (command 0x05). Note the input comes last.
 * @param[in] handle
 * @param[out] analogIn 0 to 255.
 * @param[out] digitalIn 0 to 255; bit 0 is set while the relay is energised, bit 1 while the buzzer sounds.
 * @param[in] inputSelect low 8 bits sent; bits 0 and 1 choose one of four analog inputs.
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetAnalogDigitalIn(WD_HANDLE handle, int32_t* analogIn, int32_t* digitalIn,
                                                  int32_t inputSelect);

/**
 * Drives or reads the auxiliary relay (command 0x06).
 * @param[in] handle
 * @param[in] relayRequest low 8 bits sent: WD_RELAY_OFF (0), WD_RELAY_ON (1), WD_RELAY_PULSE (2,
 *            on for the stored relay pulse); any other value only reads.
 * @param[out] relayReply 1 while the relay is energised, else 0.
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetSetAuxRelay(WD_HANDLE handle, int32_t relayRequest, int32_t* relayReply);

/**
 * Reads or writes the stored temperature offset (command 0x09).
 * @param[in] handle
 * @param[in] getSet low 8 bits sent.
 * @param[in] newOffset degrees added to the sensor's reading, low 5 bits sent: a 5-bit two's
 *            complement number, -16 to 15 (-3 travels as 0x1D).
 * @param[out] offset the stored 5 bits, 0 to 31 (0x10 to 0x1F are -16 to -1).
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetSetNvTempOffset(WD_HANDLE handle, int32_t getSet, int32_t newOffset, int32_t* offset);

/**
 * Drives the buzzer (command 0x0A). Needs the full 6-byte reply, whose data it ignores.
 * @param[in] handle
 * @param[in] buzzerByte0 the mode, low 8 bits sent: WD_BUZZER_ON, WD_BUZZER_OFF or WD_BUZZER_BEEP;
 *            any other value, 0 included, only reads.
 * @param[in] buzzerByte1 the beep's on-time in 10 ms units, low 8 bits sent.
 * @param[in] buzzerByte2 the beep's off-time in 10 ms units, low 8 bits sent.
 */
WD_EXPORT WD_STATUS WD_CALL WD_SetBuzzer(WD_HANDLE handle, int32_t buzzerByte0, int32_t buzzerByte1,
                                         int32_t buzzerByte2);

/**
 * Reads the buzzer state (command 0x0A with all parameters 0).
 * @param[in] handle
 * @param[out] buzzerReply0 the mode: 1 on, 2 off, 3 beep.
 * @param[out] buzzerReply1 the stored on-time, 10 ms units.
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetBuzzer(WD_HANDLE handle, int32_t* buzzerReply0, int32_t* buzzerReply1);

/**
 * Reads or writes the stored relay pulse (command 0x0B).
 * @param[in] handle
 * @param[in] getSet low 8 bits sent.
 * @param[in] newPulse the pulse length in 100 ms units, low 8 bits sent.
 * @param[out] pulse the stored pulse length, 100 ms units, 0 to 255.
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetSetNvRelayPulse(WD_HANDLE handle, int32_t getSet, int32_t newPulse, int32_t* pulse);

/**
 * Reads or writes the stored 8-byte USB user code (command 0x0C), byte 0 first on the line.
 * @param[in] handle
 * @param[in] getSet low 8 bits sent.
 * @param[in] newCode 8 bytes, read before anything is written; may be the same buffer as code.
 * @param[out] code 8 bytes; nothing is written after them.
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetSetNvUsbUserCode(WD_HANDLE handle, int32_t getSet, const uint8_t* newCode,
                                                   uint8_t* code);

/**
 * Reads or writes the USB suspend mode (command 0x84).
 * @param[in] handle
 * @param[in] getSet low 8 bits sent.
 * @param[in] newMode low 8 bits sent.
 * @param[out] modeReply0 the mode after the request, 0 to 255.
 * @param[out] modeReply1 the mode before it, 0 to 255.
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetSetUsbSuspendMode(WD_HANDLE handle, int32_t getSet, int32_t newMode,
                                                    int32_t* modeReply0, int32_t* modeReply1);
/** @} */

/** @name Ethernet settings
 * @{ */

/**
 * Reads or writes the 8 Ethernet-allowed bytes (command 0x80). They travel in reverse
 * buffer order: byte 7 first, in both directions.
 * @param[in] handle
 * @param[in] getSet low 8 bits sent.
 * @param[in] newAllowed 8 bytes, read before anything is written; may be the same buffer as allowed.
 * @param[out] allowed 8 bytes.
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetSetEtherAllowed(WD_HANDLE handle, int32_t getSet, const uint8_t* newAllowed,
                                                  uint8_t* allowed);

/**
 * Writes three IPv4 addresses, 4 bytes each in buffer order (command 0x81).
 * @param[in] handle
 * @param[in] selector low 8 bits sent unchanged: bit 0 picks the set written (1 or 0); with bit 7
 *            (WD_IP_SELECTOR_READ) set the board takes the request as a read and stores nothing.
 * @param[in] address1 4 bytes.
 * @param[in] address2 4 bytes.
 * @param[in] address3 4 bytes.
 * @param[in] reserved never read.
 */
WD_EXPORT WD_STATUS WD_CALL WD_SetIpAddresses(WD_HANDLE handle, int32_t selector, const uint8_t* address1,
                                              const uint8_t* address2, const uint8_t* address3, int32_t reserved);

/**
 * Reads three IPv4 addresses (command 0x81, selector sent with bit 7 set). Bit 0 of
 * selector picks the half of the reply: 1 the first, 0 the second.
 * @param[in] handle
 * @param[in] selector
 * @param[out] address1 4 bytes.
 * @param[out] address2 4 bytes.
 * @param[out] address3 4 bytes.
 * @param[in] reserved never read.
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetIpAddresses(WD_HANDLE handle, int32_t selector, uint8_t* address1, uint8_t* address2,
                                              uint8_t* address3, int32_t reserved);

/**
 * Reads or writes the stored UDP port number (command 0x82).
 * @param[in] handle
 * @param[in] getSet low 8 bits sent.
 * @param[in] newPort low 16 bits sent.
 * @param[out] port the stored port, 0 to 65535.
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetSetNvUdpPortNum(WD_HANDLE handle, int32_t getSet, int32_t newPort, int32_t* port);

/**
 * Asks the board to reset or reboot its Ethernet side (command 0x83).
 * @param[in] handle
 * @param[in] action low 8 bits sent; the board takes any value.
 */
WD_EXPORT WD_STATUS WD_CALL WD_ResetRebootEthernet(WD_HANDLE handle, int32_t action);
/** @} */

/** @} */

#ifdef __cplusplus
}
#endif

#endif
