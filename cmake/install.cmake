# The installed tree: `cmake --install <build> [--prefix P]`, with DESTDIR for staging.
# Programs in <prefix>/games, data/ in <prefix>/share/games/quonbrel-vesk, the desktop's
# entries, icons and metadata in their usual folders, the manuals in section 6.
set(QB_PACKAGE_NAME quonbrel-vesk)
set(QB_APP_ID com.example.QuonbrelVesk)
set(QB_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QB_PACKAGE_NAME})

foreach(program qbgame Konfig)
  if(TARGET ${program})
    # Linked with full RELRO, as the system's own packaged programs are.
    target_link_options(${program} PRIVATE LINKER:-z,relro,-z,now)
    install(TARGETS ${program} RUNTIME DESTINATION ${QB_INSTALL_GAMESDIR})
  endif()
endforeach()
install(DIRECTORY ${QB_DATA_DIR} DESTINATION ${QB_INSTALL_GAMEDATADIR})

install(FILES ${PROJECT_SOURCE_DIR}/dist/${QB_APP_ID}.desktop ${PROJECT_SOURCE_DIR}/dist/${QB_APP_ID}.Konfig.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/${QB_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Drawn with the other pictures by tools/assetgen.
install(DIRECTORY ${QB_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# Manuals and the change log are installed compressed, without time stamps, as packages have them.
# The manuals' headers carry the version number.
set(QB_GZIPPED_DIR ${CMAKE_BINARY_DIR}/gzipped)
set(QB_MAN_DIR ${CMAKE_BINARY_DIR}/man)
foreach(page qbgame.6 Konfig.6)
  configure_file(${PROJECT_SOURCE_DIR}/dist/man/${page}.in ${QB_MAN_DIR}/${page} @ONLY)
endforeach()
set(gzipped)
foreach(source ${QB_MAN_DIR}/qbgame.6 ${QB_MAN_DIR}/Konfig.6 ${PROJECT_SOURCE_DIR}/dist/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${QB_GZIPPED_DIR}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${QB_GZIPPED_DIR}/${name}
    COMMAND gzip -9nf ${QB_GZIPPED_DIR}/${name}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND gzipped ${QB_GZIPPED_DIR}/${name}.gz)
endforeach()
add_custom_target(qb_gzipped ALL DEPENDS ${gzipped})
install(FILES ${QB_GZIPPED_DIR}/qbgame.6.gz ${QB_GZIPPED_DIR}/Konfig.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/dist/copyright ${QB_GZIPPED_DIR}/changelog.gz
        DESTINATION ${QB_INSTALL_DOCDIR})
