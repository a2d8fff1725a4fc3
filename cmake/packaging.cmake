# Installation and the Debian package. Included at the end of the top-level
# CMakeLists.txt, once every program target exists.
#
#   cmake --install build --prefix /usr       the programs, the delivered texts,
#                                             the manual pages and the station unit
#   scripts/package                           the Debian package in build/
include(GNUInstallDirs)

# The version every program prints for --version.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/common/about.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS VRL_VERSION="${PROJECT_VERSION}")

foreach(program IN ITEMS vrl vrlcard vrlprint vbcprint vrlinit vrlexport vrlbackup vrlaudit vrlmigrate)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The help files and the user guide as delivered (vrlinit carries its own
# copy; these are for reading and for sites made by hand).
file(GLOB vrl_delivered CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/vrlinit/help/*.HLP
     ${CMAKE_SOURCE_DIR}/tools/vrlinit/guide/*.TXT)
install(FILES ${vrl_delivered} DESTINATION ${CMAKE_INSTALL_DATADIR}/vorlane)

file(GLOB vrl_man1 CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.1)
file(GLOB vrl_man5 CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.5)
install(FILES ${vrl_man1} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${vrl_man5} DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)

# Installed, never enabled: a PC becomes a station when its owner enables it.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/vorlane-station@.service
        DESTINATION lib/systemd/system)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorlane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "time and attendance for small businesses")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Time and attendance for small businesses\n Employees punch in and out at clock-in stations (vrlcard), a timekeeper\n corrects punches and keeps schedules and an administrator keeps employees,\n codes and the data files (vrl); reports (vrlprint) turn punches and\n schedules into hours worked, and badges (vbcprint) carry bar codes the\n stations read.")
set(CPACK_PACKAGE_CONTACT "Vorlane! maintainers <root@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The shared libraries the programs link (SQLite, ncurses, libsodium, zint)
# are found by dpkg-shlibdeps; the spooler's client is run, not linked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "cups-client")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "sqlite3")
include(CPack)
