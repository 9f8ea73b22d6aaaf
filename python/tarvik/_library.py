"""Loading the Tarvik-Int library and declaring its 27 calls for ctypes."""
from __future__ import annotations

import ctypes
import sys
from typing import Any, Dict, List, Optional

I32 = ctypes.c_int32
HANDLE = ctypes.c_void_p
P_I32 = ctypes.POINTER(ctypes.c_int32)
P_U8 = ctypes.POINTER(ctypes.c_uint8)
TEXT = ctypes.c_char_p

# Every call and its arguments. Each returns a 32-bit status; a wrong width here would pass a
# value cut or padded, so each argument is declared.
PROTOTYPES: Dict[str, List[Any]] = {
    "WD_GetErrorInfoMsg": [TEXT, TEXT],
    "WD_GetDllVersion": [ctypes.POINTER(ctypes.c_uint32)],
    "WD_Open": [ctypes.POINTER(HANDLE)],
    "WD_Close": [HANDLE],
    "WD_GetDeviceInfo": [HANDLE, P_I32, P_I32, P_I32, P_I32, P_I32],
    "WD_GetMacAddress": [HANDLE, P_U8],
    "WD_GetTempTickle": [HANDLE, P_I32, P_I32, P_I32],
    "WD_SetPowerOnDlyTimes": [HANDLE, I32, I32, I32, P_I32],
    "WD_GetPowerOnDlyTimes": [HANDLE, P_I32, P_I32],
    "WD_SetWdogTimes": [HANDLE, I32, I32, I32],
    "WD_GetWdogTimes": [HANDLE, P_I32, P_I32, P_I32, P_I32],
    "WD_EnableDisable": [HANDLE, I32],
    "WD_GetResetCount": [HANDLE, I32, P_I32],
    "WD_EnableDisablePcReset": [HANDLE, I32, I32, P_I32],
    "WD_GetAnalogDigitalIn": [HANDLE, P_I32, P_I32, I32],
    "WD_GetSetAuxRelay": [HANDLE, I32, P_I32],
    "WD_GetSetNvTempOffset": [HANDLE, I32, I32, P_I32],
    "WD_SetBuzzer": [HANDLE, I32, I32, I32],
    "WD_GetBuzzer": [HANDLE, P_I32, P_I32],
    "WD_GetSetNvRelayPulse": [HANDLE, I32, I32, P_I32],
    "WD_GetSetNvUsbUserCode": [HANDLE, I32, P_U8, P_U8],
    "WD_GetSetUsbSuspendMode": [HANDLE, I32, I32, P_I32, P_I32],
    "WD_GetSetEtherAllowed": [HANDLE, I32, P_U8, P_U8],
    "WD_SetIpAddresses": [HANDLE, I32, P_U8, P_U8, P_U8, I32],
    "WD_GetIpAddresses": [HANDLE, I32, P_U8, P_U8, P_U8, I32],
    "WD_GetSetNvUdpPortNum": [HANDLE, I32, I32, P_I32],
    "WD_ResetRebootEthernet": [HANDLE, I32],
}

if sys.platform == "win32":
    DEFAULT_NAME = "Tarvik-Int.dll"
else:
    DEFAULT_NAME = "libtarvik-int.so.0"


def load(path: Optional[str] = None) -> Any:
    """The library at path, or by its usual name through the system's search, declared."""
    name = path or DEFAULT_NAME
    if sys.platform == "win32":
        # The exports are stdcall, which on 32-bit Windows only WinDLL calls correctly.
        library: Any = ctypes.WinDLL(name)
    else:
        library = ctypes.CDLL(name)
    for call, argtypes in PROTOTYPES.items():
        function = getattr(library, call)
        function.argtypes = argtypes
        function.restype = I32
    return library
