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
 * Values. Integer arguments are cut to the width of their field on the line (8 or 16 bits)
 * without a status. 16-bit values travel high byte first. Outputs are widened to 32 bits,
 * zero-extended unless a function says sign-extended.
 *
 * Threads. Every function may be called from any number of threads at once. The library
 * keeps one connection for the whole process, shared by every thread, and one lock that
 * WD_Open(), WD_Close() and each board command hold from their first step to their last: two
 * exchanges never share the line, and WD_Close() waits for a running exchange to end. The lock
 * needs no set-up: no function has to be called first. The two texts are kept per thread, as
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

/** Size of each message text, NUL included. */
#define WD_MESSAGE_SIZE 192

/** The value WD_GetDllVersion() gives. */
#define WD_DLL_VERSION 0x00010300u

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
 * @param[out] infoByte record byte 7, 0 to 255.
 * @param[out] infoWord record bytes 9 and 10, 0 to 65535.
 * @param[out] infoSignedWord record bytes 22 and 23, sign-extended, -32768 to 32767.
 * @param[in,out] flagsB bits OR-ed in, up to 0x7F; never cleared.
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
 * @param[out] temperature signed, -128 to 127.
 * @param[out] tickleFlag 1 or 0.
 * @param[out] extraValue 0 to 65535.
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetTempTickle(WD_HANDLE handle, int32_t* temperature, int32_t* tickleFlag,
                                             int32_t* extraValue);
/** @} */

/** @name Watchdog timing and reset control
 * @{ */

/**
 * Writes the two power-on delay times and a flags byte (command 0x03).
 * @param[in] handle
 * @param[in] delayTime1 low 16 bits sent.
 * @param[in] delayTime2 low 16 bits sent.
 * @param[in] flags low 8 bits sent.
 * @param[out] flagOut set to 1 when bit 0 of flags and bit 0 of the reply's D4 are both 1;
 *             otherwise left as it was, never cleared. Set it to 0 first for a definite answer.
 */
WD_EXPORT WD_STATUS WD_CALL WD_SetPowerOnDlyTimes(WD_HANDLE handle, int32_t delayTime1, int32_t delayTime2,
                                                  int32_t flags, int32_t* flagOut);

/**
 * Reads the two power-on delay times (command 0x03 with all parameters 0).
 * @param[in] handle
 * @param[out] delayTime1Out 0 to 65535.
 * @param[out] delayTime2Out 0 to 65535.
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetPowerOnDlyTimes(WD_HANDLE handle, int32_t* delayTime1Out, int32_t* delayTime2Out);

/**
 * Writes the two watchdog times and a flags byte (command 0x04). Needs the full 12-byte reply.
 * @param[in] handle
 * @param[in] wdogTime1 low 16 bits sent.
 * @param[in] wdogTime2 low 16 bits sent.
 * @param[in] flags low 8 bits sent.
 */
WD_EXPORT WD_STATUS WD_CALL WD_SetWdogTimes(WD_HANDLE handle, int32_t wdogTime1, int32_t wdogTime2, int32_t flags);

/**
 * Reads the four watchdog times (command 0x04 with all parameters 0).
 * @param[in] handle
 * @param[out] wdogTime1Out 0 to 65535.
 * @param[out] wdogTime2Out 0 to 65535.
 * @param[out] wdogTime3Out 0 to 65535.
 * @param[out] wdogTime4Out 0 to 65535.
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetWdogTimes(WD_HANDLE handle, int32_t* wdogTime1Out, int32_t* wdogTime2Out,
                                            int32_t* wdogTime3Out, int32_t* wdogTime4Out);

/**
 * Enables or disables the watchdog (command 0x07).
 * @param[in] handle
 * @param[in] enable low 8 bits sent; its meaning is the board's.
 */
WD_EXPORT WD_STATUS WD_CALL WD_EnableDisable(WD_HANDLE handle, int32_t enable);

/**
 * Reads the reset count (command 0x08).
 * @param[in] handle
 * @param[in] option low 8 bits sent.
 * @param[out] resetCountOut 0 to 255.
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetResetCount(WD_HANDLE handle, int32_t option, int32_t* resetCountOut);

/**
 * Enables or disables the board's PC reset (command 0x0D).
 * @param[in] handle
 * @param[in] enable low 8 bits sent.
 * @param[in] value low 16 bits sent.
 * @param[out] valueOut 0 to 65535.
 */
WD_EXPORT WD_STATUS WD_CALL WD_EnableDisablePcReset(WD_HANDLE handle, int32_t enable, int32_t value, int32_t* valueOut);
/** @} */

/** @name Inputs, outputs and stored settings
 * A getSet argument is sent as one byte that the board reads as get or set; the library
 * sends the new value and writes the outputs whatever it holds.
 * @{ */

/**
 * Reads an analog and a digital input (command 0x05). Note the input comes last.
 * @param[in] handle
 * @param[out] analogIn 0 to 255.
 * @param[out] digitalIn 0 to 255.
 * @param[in] inputSelect low 8 bits sent.
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetAnalogDigitalIn(WD_HANDLE handle, int32_t* analogIn, int32_t* digitalIn,
                                                  int32_t inputSelect);

/**
 * Drives or reads the auxiliary relay (command 0x06).
 * @param[in] handle
 * @param[in] relayRequest low 8 bits sent: all the board receives.
 * @param[out] relayReply 0 to 255.
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetSetAuxRelay(WD_HANDLE handle, int32_t relayRequest, int32_t* relayReply);

/**
 * Reads or writes the stored temperature offset (command 0x09).
 * @param[in] handle
 * @param[in] getSet low 8 bits sent.
 * @param[in] newOffset low 5 bits sent.
 * @param[out] offset 0 to 255.
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetSetNvTempOffset(WD_HANDLE handle, int32_t getSet, int32_t newOffset, int32_t* offset);

/**
 * Drives the buzzer (command 0x0A). Needs the full 6-byte reply, whose data it ignores.
 * @param[in] handle
 * @param[in] buzzerByte0 low 8 bits sent.
 * @param[in] buzzerByte1 low 8 bits sent.
 * @param[in] buzzerByte2 low 8 bits sent.
 */
WD_EXPORT WD_STATUS WD_CALL WD_SetBuzzer(WD_HANDLE handle, int32_t buzzerByte0, int32_t buzzerByte1,
                                         int32_t buzzerByte2);

/**
 * Reads the buzzer state (command 0x0A with all parameters 0).
 * @param[in] handle
 * @param[out] buzzerReply0 0 to 255.
 * @param[out] buzzerReply1 0 to 255.
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetBuzzer(WD_HANDLE handle, int32_t* buzzerReply0, int32_t* buzzerReply1);

/**
 * Reads or writes the stored relay pulse (command 0x0B).
 * @param[in] handle
 * @param[in] getSet low 8 bits sent.
 * @param[in] newPulse low 8 bits sent.
 * @param[out] pulse 0 to 255.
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
 * @param[out] modeReply0 0 to 255.
 * @param[out] modeReply1 0 to 255.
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
 * @param[in] selector low 8 bits sent unchanged.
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
 * @param[out] port 0 to 65535.
 */
WD_EXPORT WD_STATUS WD_CALL WD_GetSetNvUdpPortNum(WD_HANDLE handle, int32_t getSet, int32_t newPort, int32_t* port);

/**
 * Asks the board to reset or reboot its Ethernet side (command 0x83).
 * @param[in] handle
 * @param[in] action low 8 bits sent.
 */
WD_EXPORT WD_STATUS WD_CALL WD_ResetRebootEthernet(WD_HANDLE handle, int32_t action);
/** @} */

/** @} */

#ifdef __cplusplus
}
#endif

#endif
