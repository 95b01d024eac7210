# What `cmake --install` lays out (GNUInstallDirs) and the Debian package `cpack -G DEB`
# makes of it. The desktop files, icons, manual page and completion live in packaging/.
include(GNUInstallDirs)

# The reverse-DNS id of the desktop entry, the icon and the AppStream metadata.
set(VARN_APP_ID io.github.varnworker.VarnWorker)
set(VARN_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS varn-logsearch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page names the installed licence, whose path is known only when installing:
# `cmake --install --prefix ~/.local` and cpack (/usr) choose the prefix then.
set(VARN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/varn-worker)
install(CODE "
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(VARN_LICENSE_FILE \"\${CMAKE_INSTALL_PREFIX}/${VARN_DOC_DIR}/copyright\")
  string(REPLACE \"-\" \"\\\\-\" VARN_LICENSE_FILE \"\${VARN_LICENSE_FILE}\")
  configure_file(\"${VARN_PACKAGING}/varn-logsearch.1.in\"
                 \"${PROJECT_BINARY_DIR}/packaging/varn-logsearch.1\" @ONLY)
")
install(FILES ${PROJECT_BINARY_DIR}/packaging/varn-logsearch.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${VARN_PACKAGING}/varn-logsearch.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME varn-logsearch)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${VARN_DOC_DIR}
        RENAME copyright)

if(VARN_BUILD_APP)
  # The window tells the desktop which entry it belongs to (its icon and name on Wayland).
  target_compile_definitions(VarnWorker PRIVATE VARN_APP_ID="${VARN_APP_ID}")
  install(TARGETS VarnWorker RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${VARN_PACKAGING}/${VARN_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${VARN_PACKAGING}/${VARN_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${VARN_PACKAGING}/icons/${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${VARN_APP_ID}.png)
  endforeach()
  install(FILES ${VARN_PACKAGING}/icons/${VARN_APP_ID}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# The Debian package: varn-worker_VERSION_ARCH.deb, dependencies from the binaries.
set(VARN_PACKAGE_MAINTAINER "The Varn Worker developers" CACHE STRING
    "Maintainer field of the Debian package (\"Name <address>\")")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varn-worker)
set(CPACK_PACKAGE_VENDOR "The Varn Worker developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "search a game server's item logs by character and item type")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VARN_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window is laid out for a sans as narrow as Liberation Sans.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
# The long description under the summary; CPack indents its lines and marks empty ones.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Varn Worker searches a game server's item logs for the server's staff: which
items a character dropped, picked up, bought, sold, traded, put in a private
store, deposited or deleted, and who picked up what it dropped.

The package holds the window, VarnWorker, and the same search on the command
line, varn-logsearch.

License: MIT.")
include(CPack)
