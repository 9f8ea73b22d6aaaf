# The header and Tarvik-Int.lib as an MSVC-built host meets them: clang in MSVC mode compiles,
# lld-link links against the MSVC import library. There is no Windows SDK and no MSVC runtime
# here, so the host brings its own declarations of the three kernel32 calls it makes, and an
# import library for them is written from a .def as well.
find_program(TARVIK_MSVC_CLANG NAMES clang clang-14 REQUIRED)
find_program(TARVIK_LLD_LINK NAMES lld-link lld-link-14 REQUIRED)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(msvc_target i686-pc-windows-msvc)
  set(msvc_machine i386)
  set(kernel32_exports "GetStdHandle@4\n    WriteFile@20\n    ExitProcess@4")
else()
  set(msvc_target x86_64-pc-windows-msvc)
  set(msvc_machine i386:x86-64)
  set(kernel32_exports "GetStdHandle\n    WriteFile\n    ExitProcess")
endif()

set(msvc_dir ${CMAKE_CURRENT_BINARY_DIR}/msvc)
file(MAKE_DIRECTORY ${msvc_dir})
file(CONFIGURE OUTPUT ${msvc_dir}/kernel32.def CONTENT "LIBRARY \"KERNEL32.dll\"\nEXPORTS\n    ${kernel32_exports}\n")
add_custom_command(OUTPUT ${msvc_dir}/kernel32.lib
  COMMAND ${TARVIK_LLVM_DLLTOOL} -k -m ${msvc_machine} -d ${msvc_dir}/kernel32.def -l ${msvc_dir}/kernel32.lib
  DEPENDS ${msvc_dir}/kernel32.def VERBATIM)

set(msvc_flags --target=${msvc_target} -ffreestanding -fno-stack-protector -Wall -Wextra -Werror
               -I${PROJECT_SOURCE_DIR}/include)
set(header ${PROJECT_SOURCE_DIR}/include/tarvik_int.h)
add_custom_command(OUTPUT ${msvc_dir}/header_check_c.obj
  COMMAND ${TARVIK_MSVC_CLANG} ${msvc_flags} -std=c11 -Wpedantic -Wno-microsoft -c ${CMAKE_CURRENT_SOURCE_DIR}/header_check.c
          -o ${msvc_dir}/header_check_c.obj
  DEPENDS header_check.c ${header} VERBATIM)
add_custom_command(OUTPUT ${msvc_dir}/header_check_cpp.obj
  COMMAND ${TARVIK_MSVC_CLANG} ${msvc_flags} -x c++ -std=c++20 -Wpedantic -Wno-microsoft
          -c ${CMAKE_CURRENT_SOURCE_DIR}/header_check.cpp -o ${msvc_dir}/header_check_cpp.obj
  DEPENDS header_check.cpp ${header} VERBATIM)
add_custom_command(OUTPUT ${msvc_dir}/import_library_host.obj
  COMMAND ${TARVIK_MSVC_CLANG} ${msvc_flags} -std=c11 -DTARVIK_HOST_NO_CRT
          -c ${CMAKE_CURRENT_SOURCE_DIR}/import_library_host.c -o ${msvc_dir}/import_library_host.obj
  DEPENDS import_library_host.c ${header} VERBATIM)

set(msvc_host ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/windows_import_library_msvc_host.exe)
add_custom_command(OUTPUT ${msvc_host}
  COMMAND ${TARVIK_LLD_LINK} /nologo /entry:host_entry /subsystem:console /nodefaultlib /out:${msvc_host}
          ${msvc_dir}/import_library_host.obj $<TARGET_LINKER_FILE_DIR:tarvik-int>/Tarvik-Int.lib
          ${msvc_dir}/kernel32.lib
  DEPENDS ${msvc_dir}/import_library_host.obj ${msvc_dir}/kernel32.lib tarvik-int
  COMMENT "Linking the MSVC-mode host against Tarvik-Int.lib" VERBATIM)
add_custom_target(windows_import_library_msvc_host ALL
  DEPENDS ${msvc_host} ${msvc_dir}/header_check_c.obj ${msvc_dir}/header_check_cpp.obj)
add_dependencies(windows_import_library_msvc_host ftd2xx_fake)
add_test(NAME windows_import_library_msvc COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${msvc_host})
