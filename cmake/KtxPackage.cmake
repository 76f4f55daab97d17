# The files the package carries besides the programs, and the Debian
# package itself.
#
# Installed with the programs: the manual pages (share/man/man1, gzipped as
# Debian wants), the copyright and the Debian changelog (share/doc/ktx5170),
# the udev rule for FTDI adapters, the MIME type of 8051 sources, and the
# example programs (share/ktx5170/exemplos).

# The Debian revision of this version, and the date of its changelog entry
# (also the date of the manual pages).
set(KTX_DEBIAN_RELEASE 1)
set(KTX_RELEASE_DATE 2026-12-16)

find_program(KTX_GZIP gzip REQUIRED)

# Manual pages: the version and date filled in, then compressed with no name
# or time stamp inside, so that the same sources give the same files.
set(KTX_MAN_DATE ${KTX_RELEASE_DATE})
set(_man_gz)
foreach(page ktx5170 asm51 kit51 kitload)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1.in ${PROJECT_BINARY_DIR}/man/${page}.1 @ONLY)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.1.gz
    COMMAND ${KTX_GZIP} -9nf -k ${page}.1
    DEPENDS ${PROJECT_BINARY_DIR}/man/${page}.1
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/man
    COMMENT "Compressing the manual page ${page}.1")
  list(APPEND _man_gz ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
endforeach()
set(_changelog_gz ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(
  OUTPUT ${_changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog
          ${PROJECT_BINARY_DIR}/packaging/changelog.Debian
  COMMAND ${KTX_GZIP} -9nf ${PROJECT_BINARY_DIR}/packaging/changelog.Debian
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the Debian changelog")
add_custom_target(ktx_package_files ALL DEPENDS ${_man_gz} ${_changelog_gz})

install(FILES ${_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${_changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# udev reads lib/udev/rules.d under /usr (Debian 12 has /lib merged into /usr).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/60-ktx5170-ftdi.rules
        DESTINATION lib/udev/rules.d)
# What lintian says of the package that is right for it, each with its reason.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ktx5170)
install(FILES ${PROJECT_SOURCE_DIR}/app/desktop/ktx5170-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ktx5170.xml)

# The example programs, installed and copied beside the build's programs
# (build/examples), where ktx5170's open dialog finds them.
file(GLOB _examples CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.asm)
foreach(example IN LISTS _examples ITEMS ${PROJECT_SOURCE_DIR}/examples/Makefile)
  get_filename_component(_name ${example} NAME)
  configure_file(${example} ${PROJECT_BINARY_DIR}/examples/${_name} COPYONLY)
  install(FILES ${example} DESTINATION ${KTX_DATA_SUBDIR}/exemplos)
endforeach()

# The Debian package: `cpack -G DEB` in the build folder gives
# ktx5170_<version>_<arch>.deb, installing under /usr.
set(CPACK_PACKAGE_NAME ktx5170)
set(CPACK_PACKAGE_VENDOR "Veltrona")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KTX_DEBIAN_RELEASE})
set(CPACK_PACKAGE_CONTACT "Equipe KTX-5170 <ktx5170@veltrona.com.br>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "companion of the KTX-5170 8051 training kit, with virtual kit and assembler")
# Lines of at most 80 columns, as Debian's tools show them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Drives the KTX-5170 kit's monitor over RS-232: watch and change the 8051's"
  "state, run and step programs with breakpoints, load and save Intel HEX"
  "programs, and write 8051 assembly in a built-in editor."
  "."
  "Includes a virtual kit, so that everything works without hardware, the"
  "asm51 assembler (ASM51 syntax), the kit51 runner and the kitload loader,"
  "with manual pages and example programs. The user interface is in"
  "Portuguese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Equipe KTX-5170 <ktx5170@veltrona.com.br>")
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
