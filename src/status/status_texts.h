// The statuses of tarvik_int.h by name, and every text the library gives with them. The
// library sets these texts; tarvikctl names statuses and recognises texts from the same table.
#ifndef TARVIK_STATUS_STATUS_TEXTS_H
#define TARVIK_STATUS_STATUS_TEXTS_H

#include "tarvik_int.h"

namespace tarvik::status {

struct StatusName {
  WD_STATUS code;
  const char* name;
};

inline constexpr StatusName kStatusNames[] = {
    {WD_OK, "WD_OK"},
    {WD_ERR_NO_DRIVER, "WD_ERR_NO_DRIVER"},
    {WD_ERR_DRIVER_TOO_OLD, "WD_ERR_DRIVER_TOO_OLD"},
    {WD_ERR_NOT_FOUND, "WD_ERR_NOT_FOUND"},
    {WD_ERR_OPEN_FAILED, "WD_ERR_OPEN_FAILED"},
    {WD_ERR_BAD_HANDLE, "WD_ERR_BAD_HANDLE"},
    {WD_ERR_COMM_INIT, "WD_ERR_COMM_INIT"},
    {WD_ERR_READ, "WD_ERR_READ"},
    {WD_ERR_WRITE, "WD_ERR_WRITE"},
    {WD_ERR_REPLY_CHECKSUM, "WD_ERR_REPLY_CHECKSUM"},
    {WD_ERR_REQUEST_CHECKSUM, "WD_ERR_REQUEST_CHECKSUM"},
    {WD_ERR_BAD_COMMAND, "WD_ERR_BAD_COMMAND"},
    {WD_ERR_INFO_FORMAT, "WD_ERR_INFO_FORMAT"},
    {WD_ERR_NULL_POINTER, "WD_ERR_NULL_POINTER"},
    {WD_CLOSE_FAILED, "WD_CLOSE_FAILED"},
};

// The header's name of a status, nullptr for a code it does not define.
constexpr const char* status_name(WD_STATUS code) {
  for (const StatusName& entry : kStatusNames) {
    if (entry.code == code) return entry.name;
  }
  return nullptr;
}

// The texts, printf formats where the library fills in a value. The status each goes with is
// in its name; "info" texts go to the info text, all others to the error text.
inline constexpr char kNoDriverText[] = "FATAL - No comm with FTD2xx.dll!";
// Also WD_ERR_NO_DRIVER: the provider's file (FTD2XX.dll, libftd2xx.so) would not load, or
// lacks a call the library makes.
inline constexpr char kNoProviderText[] = "FATAL - could not load %s!";
inline constexpr char kProviderLacksCallText[] = "FATAL - %s has no %s!";
inline constexpr char kDriverTooOldText[] = "FTD2xx.DLL Version too low - update DLL!";
inline constexpr char kNotFoundText[] = "FATAL - No board with description \"%s\" found by FTD2xx.dll!";
inline constexpr char kOpenFailedText[] = "FATAL - no Open Handle from FTD2xx.dll!";
inline constexpr char kCommInitText[] = "FATAL - failed on Comm Parameter Init";
inline constexpr char kDriverVersionInfo[] = "D2xx Dll Version = 0x%08X - %02X.%02X.%02X";
inline constexpr char kWriteFailText[] = "WD Write Fail - Extended FT Code = %d";
inline constexpr char kReadFailText[] = "WD Read Fail - Extended FT Code = %d";
inline constexpr char kReadCountText[] = "WD Read Count Fail - RxCount = %d";
inline constexpr char kReadCountInfo[] = "Bytes read should be = %d";
inline constexpr char kReplyChecksumText[] = "** ERROR ** in TarvikBuffTxRX() - CheckSum Error\n";
inline constexpr char kRequestChecksumText[] = "WD board says our CSum was Invalid";
inline constexpr char kBadCommandText[] = "Invalid command - WD may need newer firmware";
inline constexpr char kNullPointerText[] = "Invalid argument - %s is a null pointer";

}  // namespace tarvik::status

#endif
