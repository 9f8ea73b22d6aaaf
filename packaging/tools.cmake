# The tools component: the programs, every man page of the tree, the service's unit and
# configuration, and the udev rule. Whatever of it is not in the tree is left out.

foreach(program tarvik-boardsim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  endif()
endforeach()

# A man page is a file named NAME.SECTION beside the program it describes.
file(GLOB man_pages LIST_DIRECTORIES false
     ${PROJECT_SOURCE_DIR}/tools/*.[1-8] ${PROJECT_SOURCE_DIR}/tools/*/*.[1-8]
     ${PROJECT_SOURCE_DIR}/sim/*.[1-8] ${PROJECT_SOURCE_DIR}/packaging/*.[1-8] ${PROJECT_SOURCE_DIR}/packaging/*/*.[1-8])
foreach(page IN LISTS man_pages)
  string(REGEX REPLACE "^.*\\.([1-8])$" "\\1" section "${page}")
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT tools)
endforeach()

# systemd and udev read /lib on Debian 12, and the configuration belongs in /etc; under any other
# prefix the files stay inside it, also when it is given only to cmake --install.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(TARVIK_SYSTEM_LIBDIR /lib)
  set(TARVIK_SYSCONFDIR /etc)
else()
  set(TARVIK_SYSTEM_LIBDIR lib)
  set(TARVIK_SYSCONFDIR ${CMAKE_INSTALL_SYSCONFDIR})
endif()

# The service is installed, but neither enabled nor started: that is the administrator's choice.
if(TARGET tarvikd)
  configure_file(systemd/tarvikd.service.in ${CMAKE_CURRENT_BINARY_DIR}/tarvikd.service @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tarvikd.service DESTINATION ${TARVIK_SYSTEM_LIBDIR}/systemd/system
          COMPONENT tools)
  install(FILES tarvikd.conf DESTINATION ${TARVIK_SYSCONFDIR}/tarvik COMPONENT tools)
  # The unit's drop-ins for checks and repairs that need more than it gives: examples, never
  # installed where systemd reads them.
  install(FILES systemd/network-checks.conf systemd/repair-as-root.conf
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvik-tools/examples COMPONENT tools)
endif()

# The rule names the group tarvik, which the Debian package's postinst creates.
install(FILES udev/60-tarvik.rules DESTINATION ${TARVIK_SYSTEM_LIBDIR}/udev/rules.d COMPONENT tools)
