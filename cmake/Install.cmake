# `cmake --install`: the programs, the console's language files, the database scripts, the panel's
# systemd unit and the console's desktop entry.
#
#   bin/                          console, veltrana-console (starts it with a writable program folder),
#                                 panel, web, decide, report, offline-import
#   libexec/veltrana/             the terminal and reader-bus emulators (tests and demonstrations)
#   share/veltrana/Language/      the console finds it here when its program folder has no Language/
#   share/veltrana/schema/        access.sql and the grants of each program's database user
#   share/veltrana/examples/      access.ini and the panel's per-instance device list
#   lib/systemd/system/           veltrana-panel@.service, veltrana-web.service
#   share/applications/, share/icons/hicolor/scalable/apps/
#   share/doc/veltrana/           README, INSTALL and the operators' guides (Turkish, English) with their pictures
#
# The programs are installed stripped (VELTRANA_INSTALL_STRIP, on by default): a build with debug information
# keeps it in the build tree, not on the site's PCs.
#
# The console's pictures are compiled into it. Site settings live in VELTRANA_CONFIG_DIR (/etc/veltrana),
# which the install leaves to the administrator.
include(GNUInstallDirs)

set(VELTRANA_CONFIG_DIR "/etc/veltrana" CACHE PATH "Folder of the site's settings files (panel.ini, console.ini)")
# Lower case, whatever the project's name: share/doc/veltrana.
set(VELTRANA_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/veltrana)
set(VELTRANA_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING
    "Where the systemd unit goes (relative to the prefix, or absolute)")

option(VELTRANA_INSTALL_STRIP "Strip the installed programs" ON)
if(VELTRANA_INSTALL_STRIP)
  # Read by the install rules of the programs below (what `cmake --install --strip` sets).
  install(CODE "if(NOT DEFINED CMAKE_INSTALL_DO_STRIP)\n  set(CMAKE_INSTALL_DO_STRIP 1)\nendif()")
endif()

install(TARGETS console panel web decide report offline-import RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS zk-terminal-sim egs-bus-sim mw-bus-sim RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/veltrana)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/Language/ DESTINATION ${CMAKE_INSTALL_DATADIR}/veltrana/Language
        FILES_MATCHING PATTERN "*.ini")
install(FILES ${PROJECT_SOURCE_DIR}/schema/access.sql ${PROJECT_SOURCE_DIR}/schema/grants-panel.sql
              ${PROJECT_SOURCE_DIR}/schema/grants-console.sql ${PROJECT_SOURCE_DIR}/schema/grants-report.sql
              ${PROJECT_SOURCE_DIR}/schema/grants-import.sql ${PROJECT_SOURCE_DIR}/schema/grants-web.sql
        DESTINATION ${CMAKE_INSTALL_DATADIR}/veltrana/schema)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/veltrana-console.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/INSTALL.md
              ${PROJECT_SOURCE_DIR}/docs/USER-GUIDE.md ${PROJECT_SOURCE_DIR}/docs/USER-GUIDE.en.md
        DESTINATION ${VELTRANA_DOCDIR})
# The guides show these pictures by relative links.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/screenshots/ DESTINATION ${VELTRANA_DOCDIR}/screenshots
        FILES_MATCHING PATTERN "*.png")

# Files that name installed paths are written at install time, so that `cmake --install --prefix P`
# (and DESTDIR) put P into them.
function(veltrana_install_configured source destination name)
  set(permissions "")
  if(ARGN)
    set(permissions "file(CHMOD \"\${out}\" FILE_PERMISSIONS ${ARGN})")
  endif()
  install(CODE "
    set(BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    set(DOCDIR \"\${CMAKE_INSTALL_PREFIX}/${VELTRANA_DOCDIR}\")
    set(CONFDIR \"${VELTRANA_CONFIG_DIR}\")
    set(dest \"${destination}\")
    if(NOT IS_ABSOLUTE \"\${dest}\")
      set(dest \"\${CMAKE_INSTALL_PREFIX}/\${dest}\")
    endif()
    set(out \"\$ENV{DESTDIR}\${dest}/${name}\")
    message(STATUS \"Installing: \${out}\")
    configure_file(\"${source}\" \"\${out}\" @ONLY)
    ${permissions}
    # install_manifest.txt lists what an uninstall removes.
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${out}\")
  ")
endfunction()

set(P ${PROJECT_SOURCE_DIR}/packaging)
veltrana_install_configured(${P}/veltrana-console.in ${CMAKE_INSTALL_BINDIR} veltrana-console
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
veltrana_install_configured(${P}/veltrana-panel@.service.in ${VELTRANA_SYSTEMD_UNIT_DIR} veltrana-panel@.service)
veltrana_install_configured(${P}/veltrana-web.service.in ${VELTRANA_SYSTEMD_UNIT_DIR} veltrana-web.service)
veltrana_install_configured(${P}/veltrana-console.desktop.in ${CMAKE_INSTALL_DATADIR}/applications
  veltrana-console.desktop)
veltrana_install_configured(${P}/access.ini.example ${CMAKE_INSTALL_DATADIR}/veltrana/examples access.ini)
veltrana_install_configured(${P}/panel.conf.example ${CMAKE_INSTALL_DATADIR}/veltrana/examples panel-NAME.conf)
