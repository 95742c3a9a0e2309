# The Windows programs (scripts/windows): no console window, and each with its icon, version
# information and manifest. The icons are made from the generated ones, which a build for the
# build machine draws (QB_WINDOWS_ICON_DIR: that build's icons/hicolor).
enable_language(RC)
set(QB_APP_ID com.example.QuonbrelVesk)
# scripts/windows names the zip after the version.
file(WRITE ${CMAKE_BINARY_DIR}/windows/version.txt ${PROJECT_VERSION})
set(QB_WINDOWS_ICON_DIR "" CACHE PATH "The generated icons, <build for this machine>/icons/hicolor")
if(NOT EXISTS "${QB_WINDOWS_ICON_DIR}/16x16/apps/${QB_APP_ID}.png")
  message(FATAL_ERROR "QB_WINDOWS_ICON_DIR (\"${QB_WINDOWS_ICON_DIR}\") holds no generated icons: build with scripts/windows")
endif()
find_program(QB_CONVERT convert REQUIRED)
# 256 is the largest size Windows shows; it is kept as PNG inside the .ico.
set(QB_WINDOWS_ICON_SIZES 16 24 32 48 64 128 256)

foreach(program qbgame Konfig)
  if(NOT TARGET ${program})
    continue()
  endif()
  set(QB_RC_PROGRAM ${program})
  if(program STREQUAL "qbgame")
    set(icon_name ${QB_APP_ID})
    set(QB_RC_DESCRIPTION "Quonbrel Vesk")
  else()
    set(icon_name ${QB_APP_ID}.Konfig)
    set(QB_RC_DESCRIPTION "Quonbrel Vesk Settings")
  endif()
  set(pngs)
  foreach(size ${QB_WINDOWS_ICON_SIZES})
    list(APPEND pngs ${QB_WINDOWS_ICON_DIR}/${size}x${size}/apps/${icon_name}.png)
  endforeach()
  set(QB_RC_ICON ${CMAKE_BINARY_DIR}/windows/${program}.ico)
  set(QB_RC_MANIFEST ${CMAKE_BINARY_DIR}/windows/${program}.manifest)
  # No time or date chunk in the PNG frame: the same icons give the same bytes.
  add_custom_command(OUTPUT ${QB_RC_ICON}
    COMMAND ${QB_CONVERT} ${pngs} -strip -define png:exclude-chunks=date,time ${QB_RC_ICON}
    DEPENDS ${pngs}
    COMMENT "Making ${program}.ico"
    VERBATIM)
  configure_file(${PROJECT_SOURCE_DIR}/dist/windows/program.manifest.in ${QB_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/dist/windows/program.rc.in ${CMAKE_BINARY_DIR}/windows/${program}.rc @ONLY)
  target_sources(${program} PRIVATE ${CMAKE_BINARY_DIR}/windows/${program}.rc)
  add_custom_target(qb_${program}_icon DEPENDS ${QB_RC_ICON})
  add_dependencies(${program} qb_${program}_icon)
  set_source_files_properties(${CMAKE_BINARY_DIR}/windows/${program}.rc PROPERTIES
    OBJECT_DEPENDS "${QB_RC_ICON};${QB_RC_MANIFEST}")
  set_target_properties(${program} PROPERTIES WIN32_EXECUTABLE ON)
endforeach()
