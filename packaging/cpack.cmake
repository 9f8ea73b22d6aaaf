# A Debian package of the Linux build: `cpack -G DEB` in the build directory.
set(CPACK_PACKAGE_NAME tarvik-int)
set(CPACK_PACKAGE_VENDOR "Tarvik-Int developers")
set(CPACK_PACKAGE_CONTACT "Tarvik-Int developers <tarvik-int@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "The Tarvik-Int library drives the Tarvik watchdog board behind an FTDI USB-to-serial bridge. The package holds "
  "the library and its header, a D2XX provider on the kernel's serial driver, the tarvikctl host tool and the "
  "board simulator.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# The provider is the package's own libftd2xx.so, which dpkg-shlibdeps would look for in vain among
# the installed packages; the rest needs the C and C++ runtimes of Debian 12.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.36), libstdc++6 (>= 12), libgcc-s1")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pkgconf")

include(CPack)
