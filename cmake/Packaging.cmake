# What an installed program needs besides its executables and its data: the desktop
# entry, the icon, the manual pages; and the Debian package CPack builds from all of it
# (scripts/package.sh). Configure with -DCMAKE_INSTALL_PREFIX=/usr for the package, so that
# the program's installed data folder is /usr/share/tirma2.

install(FILES resources/tirma2.desktop resources/tirma2-demo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The program with a simulated unit, for training and for trying it without a device.
install(PROGRAMS resources/tirma2-demo DESTINATION ${CMAKE_INSTALL_BINDIR})
# The dissector of the program's line captures, for Wireshark and tshark.
install(FILES resources/wireshark/tirma2.lua DESTINATION ${CMAKE_INSTALL_DATADIR}/tirma2/wireshark)
install(FILES resources/tirma2.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages carry the version; Debian keeps them compressed.
set(TIRMA2_MAN_PAGES)
foreach(page tirma2 tirma2-sim tirma2-cli)
  set(man ${CMAKE_BINARY_DIR}/generated/man/${page}.1)
  configure_file(resources/man/${page}.1.in ${man} @ONLY)
  add_custom_command(OUTPUT ${man}.gz
    COMMAND gzip -9nkf ${man}
    DEPENDS ${man}
    VERBATIM)
  list(APPEND TIRMA2_MAN_PAGES ${man}.gz)
endforeach()
add_custom_target(tirma2_man_pages ALL DEPENDS ${TIRMA2_MAN_PAGES})
install(FILES ${TIRMA2_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tirma2)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ЗарЛит Ltd")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service tool of the TIRMA-2 motor-protection unit")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TIRMA-2 service tool developers <tirma2@zarlit.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "service tool of the TIRMA-2 motor-protection unit
 tirma2 talks to a TIRMA-2 unit over a serial line: it shows the device live
 (clock, lamps, counters, voltages, a mimic diagram), reads and writes its
 configuration, calibrates its measuring channels, reads its event protocol and
 operating-time record, saves a report (Office Open XML or PDF), sets its clock
 and manages its line speed. The interface is in Russian.
 .
 tirma2-cli does the same from a shell, for scripted commissioning.
 .
 tirma2-sim is a simulated unit on a pseudo-terminal, for training and tests.")
# Libraries from the executables; the Russian texts of Qt's own buttons and dialogs and a
# font with Cyrillic are read at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
