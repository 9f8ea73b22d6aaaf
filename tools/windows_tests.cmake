# tarvikctl.exe under wine, from the build's bin folder beside Tarvik-Int.dll and the fake
# FTD2XX.dll: the library and the driver's version through FTD2XX.dll, a board call that the
# fake leaves unanswered, --simulate, which says that it needs Linux, and metrics --output.
if(NOT TARVIK_WINDOWS_TESTS)
  return()
endif()
# The cross builds enable ctest only once the top directory is done (see src/CMakeLists.txt).
enable_testing()
add_dependencies(tarvikctl ftd2xx_fake)

function(tarvikctl_wine_test name expected)
  add_test(NAME windows_tarvikctl_${name} COMMAND tarvikctl ${ARGN})
  set_tests_properties(windows_tarvikctl_${name} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
endfunction()

tarvikctl_wine_test(version "Library +01\\.03\\.00.*D2XX library +03\\.01\\.18" version)
tarvikctl_wine_test(board_call "WD_GetTempTickle failed: WD_ERR_READ \\(8\\).*RxCount = 0" temp)
tarvikctl_wine_test(simulate "--simulate: the board simulator runs on Linux only" --simulate status)
tarvikctl_wine_test(help "Subcommands:.*watchdog" --help)

# metrics --output replaces a file that is there (the C runtime's rename would refuse it), and
# names the folder when it is not there.
set(metrics_page ${CMAKE_CURRENT_BINARY_DIR}/windows-metrics/tarvik.prom)
file(WRITE ${metrics_page} "the page before\n")
add_test(NAME windows_tarvikctl_metrics_replace COMMAND tarvikctl metrics --output ${metrics_page})
tarvikctl_wine_test(metrics_missing_folder "cannot create a temporary file in .*missing" metrics --output
                    ${CMAKE_CURRENT_BINARY_DIR}/missing/tarvik.prom)
