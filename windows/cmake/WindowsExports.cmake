# Export tables and import libraries of the project's DLLs, for mingw-w64 builds.
#
# A .def file names the exports undecorated, as Windows hosts, ctypes and GetProcAddress look
# them up. On i686 the import libraries must instead carry the stdcall-decorated symbol
# (_WD_Open@4) that a compiler emits for a call through the header, while importing the
# undecorated name. The decoration is taken from the headers themselves: a small object file
# refers to every exported function through its declaration, and its undefined symbols, read
# with nm, give the decorated .def. dlltool -k and llvm-dlltool -k then write a MinGW and an MSVC
# import library from it.
include_guard(GLOBAL)

find_program(TARVIK_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)

# The exported names of a .def file: the lines that hold one name alone, after EXPORTS.
function(tarvik_def_names def_file out_var)
  file(STRINGS ${def_file} lines REGEX "^[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*$")
  list(TRANSFORM lines STRIP)
  set(${out_var} ${lines} PARENT_SCOPE)
endfunction()

# tarvik_decorated_def(NAME <name> DEF <def> LIBRARY <dll file name> HEADERS <h>...
#                      [INCLUDES <dir>...] [LINK <target>...])
# Writes ${CMAKE_CURRENT_BINARY_DIR}/<name>-decorated.def with the names of DEF as the HEADERS
# declare them, LIBRARY as the module name; INCLUDES and LINK give the include directories. Makes
# the target <name>-decorated-def that produces it; sets <name>_DECORATED_DEF in the caller.
function(tarvik_decorated_def)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;DEF;LIBRARY" "HEADERS;INCLUDES;LINK")
  tarvik_def_names(${arg_DEF} names)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_DEF})

  set(source "// Refers to every export through its declaration; generated from ${arg_DEF}.\n")
  foreach(header IN LISTS arg_HEADERS)
    string(APPEND source "#include \"${header}\"\n")
  endforeach()
  foreach(name IN LISTS names)
    string(APPEND source "decltype(&${name}) volatile ref_${name} = &${name};\n")
  endforeach()
  set(refs ${CMAKE_CURRENT_BINARY_DIR}/${arg_NAME}-refs.cpp)
  file(CONFIGURE OUTPUT ${refs} CONTENT "${source}" @ONLY)
  add_library(${arg_NAME}-refs OBJECT ${refs})
  target_include_directories(${arg_NAME}-refs PRIVATE ${arg_INCLUDES})
  target_link_libraries(${arg_NAME}-refs PRIVATE ${arg_LINK})
  tarvik_warnings(${arg_NAME}-refs)

  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(prefix "_")
  else()
    set(prefix "")
  endif()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${arg_NAME}-decorated.def)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DOBJECTS=$<TARGET_OBJECTS:${arg_NAME}-refs>" "-DNAMES=${names}"
            -DSYMBOL_PREFIX=${prefix} -DLIBRARY=${arg_LIBRARY} -DOUTPUT=${output}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/WriteDecoratedDef.cmake
    DEPENDS ${arg_NAME}-refs $<TARGET_OBJECTS:${arg_NAME}-refs> ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/WriteDecoratedDef.cmake
    COMMENT "Decorated export names of ${arg_LIBRARY}"
    VERBATIM)
  add_custom_target(${arg_NAME}-decorated-def DEPENDS ${output})
  set(${arg_NAME}_DECORATED_DEF ${output} PARENT_SCOPE)
endfunction()

# The two commands that write a MinGW (.dll.a) and an MSVC (.lib) import library from a
# decorated .def, importing the undecorated names. Sets <out_var> to a list of COMMAND arguments.
function(tarvik_import_library_commands decorated_def dll_name mingw_lib msvc_lib out_var)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(machine i386)
  else()
    set(machine i386:x86-64)
  endif()
  set(${out_var}
    COMMAND ${CMAKE_DLLTOOL} -k -d ${decorated_def} -D ${dll_name} -l ${mingw_lib}
    COMMAND ${TARVIK_LLVM_DLLTOOL} -k -m ${machine} -d ${decorated_def} -D ${dll_name} -l ${msvc_lib}
    PARENT_SCOPE)
endfunction()

# tarvik_def_library_name(<def> <dll_var> <base_var>): the DLL a module definition names on its
# LIBRARY line ("Tarvik-Int.dll"), and that name without ".dll".
function(tarvik_def_library_name def dll_var base_var)
  file(STRINGS ${def} library_line REGEX "^LIBRARY")
  string(REGEX REPLACE "^LIBRARY[ \t]+\"?([^\" \t]+)\"?.*$" "\\1" dll_name "${library_line}")
  string(REGEX REPLACE "\\.[dD][lL][lL]$" "" base_name "${dll_name}")
  set(${dll_var} ${dll_name} PARENT_SCOPE)
  set(${base_var} ${base_name} PARENT_SCOPE)
endfunction()

# tarvik_windows_dll(TARGET <target> DEF <def> HEADERS <h>... [INCLUDES <dir>...] [LINK <target>...])
# Makes the SHARED target <target> a DLL that exports exactly the names of DEF (plus anything its
# sources mark dllexport), named as the .def's LIBRARY line says, and replaces the import library
# the linker wrote with one that resolves the HEADERS' declarations; an MSVC import library
# <name>.lib is written beside it.
function(tarvik_windows_dll)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;DEF" "HEADERS;INCLUDES;LINK")
  tarvik_def_library_name(${arg_DEF} dll_name base_name)

  # The .def names the exports undecorated; stdcall fix-up binds each to its decorated
  # definition, and saying so explicitly keeps ld from warning about every one of them.
  target_sources(${arg_TARGET} PRIVATE ${arg_DEF})
  target_link_options(${arg_TARGET} PRIVATE -Wl,--enable-stdcall-fixup)
  set_target_properties(${arg_TARGET} PROPERTIES PREFIX "" OUTPUT_NAME ${base_name} IMPORT_PREFIX "lib"
                                                  LINK_DEPENDS ${arg_DEF})

  tarvik_decorated_def(NAME ${arg_TARGET} DEF ${arg_DEF} LIBRARY ${dll_name} HEADERS ${arg_HEADERS}
                       INCLUDES ${arg_INCLUDES} LINK ${arg_LINK})
  add_dependencies(${arg_TARGET} ${arg_TARGET}-decorated-def)
  tarvik_import_library_commands(${${arg_TARGET}_DECORATED_DEF} ${dll_name} $<TARGET_LINKER_FILE:${arg_TARGET}>
                                 $<TARGET_LINKER_FILE_DIR:${arg_TARGET}>/${base_name}.lib commands)
  add_custom_command(TARGET ${arg_TARGET} POST_BUILD ${commands} VERBATIM)
endfunction()
