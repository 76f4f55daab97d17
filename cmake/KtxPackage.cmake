# The Debian package: `cpack -G DEB` in the build folder gives
# ktx5170_<version>_<arch>.deb, installing under /usr.
set(CPACK_PACKAGE_NAME ktx5170)
set(CPACK_PACKAGE_VENDOR "Veltrona")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "companion of the KTX-5170 8051 training kit, with virtual kit and assembler")
set(CPACK_PACKAGE_DESCRIPTION
    "Drives the KTX-5170 kit's monitor over RS-232: watch and change the 8051's state, \
run and step programs with breakpoints, load and save Intel HEX programs, and write \
8051 assembly in a built-in editor. Includes a virtual kit, so everything works \
without hardware, the asm51 assembler, the kit51 runner and the kitload loader. \
The user interface is in Portuguese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "KTX-5170 companion developers <ktx5170@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the programs link (Qt 6, libstdc++) are found by
# dpkg-shlibdeps; what they load at run time is named here: Qt's platform
# plugins (the xcb one draws the windows) and the fonts the windows use.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation, fonts-dejavu-core")
# Qt's own dialogs in Portuguese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")

include(CPack)
