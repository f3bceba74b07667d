# `cmake --install`: the game, its content and generated sounds, and what a Linux desktop needs to
# show and start it (desktop entry, icon, AppStream metainfo, man page).
set(TOVREL_APP_ID org.tovrel.Tovrel)
set(dist ${CMAKE_SOURCE_DIR}/dist)

install(TARGETS tovrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tovrel_desktop_module LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/tovrel)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/scenes ${CMAKE_SOURCE_DIR}/content/prefabs
                  ${CMAKE_SOURCE_DIR}/content/materials
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tovrel/content)
if(TOVREL_AUDIO_DIR)
  install(DIRECTORY ${TOVREL_AUDIO_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tovrel/content/audio
          FILES_MATCHING PATTERN "*.wav" PATTERN "*.ogg")
endif()

configure_file(${dist}/${TOVREL_APP_ID}.metainfo.xml ${CMAKE_BINARY_DIR}/dist/${TOVREL_APP_ID}.metainfo.xml @ONLY)
configure_file(${dist}/tovrel.6 ${CMAKE_BINARY_DIR}/dist/tovrel.6 @ONLY)
install(FILES ${dist}/${TOVREL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${dist}/${TOVREL_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/dist/${TOVREL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/dist/tovrel.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
