if(WIN32)
  # The Windows build takes the libraries scripts/windows built from Debian's sources.
  include(${CMAKE_CURRENT_LIST_DIR}/windows-deps.cmake)
  return()
endif()
if(EMSCRIPTEN)
  # The browser build takes the libraries scripts/web built from Debian's sources.
  include(${CMAKE_CURRENT_LIST_DIR}/web-deps.cmake)
  return()
endif()
# Every library comes from Debian's packages (scripts/debian-packages.txt).
find_package(PkgConfig REQUIRED)
set(OpenGL_GL_PREFERENCE LEGACY)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
# vorbisenc and vorbisfile alone do not link: vorbis and ogg must follow them.
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisenc vorbisfile vorbis ogg)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
# Asking routers for a port: UPnP-IGD (miniupnpc has a pkg-config file) and NAT-PMP (libnatpmp
# has none: its header and library are found directly).
pkg_check_modules(MINIUPNPC REQUIRED IMPORTED_TARGET miniupnpc)
find_path(NATPMP_INCLUDE_DIR natpmp.h REQUIRED)
find_library(NATPMP_LIBRARY natpmp REQUIRED)
add_library(qb_natpmp INTERFACE IMPORTED)
set_target_properties(qb_natpmp PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${NATPMP_INCLUDE_DIR}
                                           INTERFACE_LINK_LIBRARIES ${NATPMP_LIBRARY})
