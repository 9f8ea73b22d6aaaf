# Shared part of the mingw-w64 cross toolchains; the per-architecture files set TARVIK_MINGW_TRIPLE
# and TARVIK_WINE_ARCH first.
set(CMAKE_SYSTEM_NAME Windows)

# The posix-thread variant of the compilers: its libstdc++ has std::mutex and std::thread, which
# the tests use. Everything is linked -static below, so no libwinpthread-1.dll is needed either.
set(CMAKE_C_COMPILER ${TARVIK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVIK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVIK_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${TARVIK_MINGW_TRIPLE}-dlltool CACHE FILEPATH "dlltool of the target")

set(CMAKE_FIND_ROOT_PATH /usr/${TARVIK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# gcc 12 reports array bounds, restrict and string overflow violations inside libstdc++'s
# inlined vector and string copies (std::vector::insert, std::string::append) that cannot happen,
# for this target at any optimisation level; the Linux builds keep these warnings.
set(CMAKE_CXX_FLAGS_INIT "-Wno-array-bounds -Wno-restrict -Wno-stringop-overread -Wno-stringop-overflow")

# No MinGW runtime DLL beside any program or library of ours: a Windows user gets only system
# DLLs and FTD2XX.dll as imports.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under wine, each build directory with a prefix of its own (made on first use).
get_filename_component(_tarvik_source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_tarvik_source_dir}/windows/wine/run-under-wine;${TARVIK_WINE_ARCH}")

# Windows looks for a program's DLLs beside it first: every program and DLL of the build goes to
# one folder, so the tests find Tarvik-Int.dll and the fake FTD2XX.dll there.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
