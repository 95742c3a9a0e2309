# The libraries of the browser build, from QB_WEB_PREFIX (made by scripts/web), under the names
# the Linux build gets from pkg-config, so the targets link the same way. Sound is Emscripten's
# own OpenAL on Web Audio, and GL its WebGL.
set(QB_WEB_PREFIX "" CACHE PATH "The browser's libraries scripts/web built")
if(NOT EXISTS "${QB_WEB_PREFIX}/include/SDL2/SDL.h")
  message(FATAL_ERROR "QB_WEB_PREFIX (\"${QB_WEB_PREFIX}\") holds no browser libraries: build with scripts/web")
endif()
set(lib ${QB_WEB_PREFIX}/lib)
set(include ${QB_WEB_PREFIX}/include)

# qb_web_library(<target> <library file> [INCLUDES <dirs...>] [USES <what it needs...>])
function(qb_web_library target file)
  cmake_parse_arguments(ARG "" "" "INCLUDES;USES" ${ARGN})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing from the browser's libraries: run scripts/web again")
  endif()
  add_library(${target} UNKNOWN IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${file}
    INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}" INTERFACE_LINK_LIBRARIES "${ARG_USES}")
endfunction()

add_library(OpenGL::GL INTERFACE IMPORTED GLOBAL)
add_library(OpenGL::GLU INTERFACE IMPORTED GLOBAL)
qb_web_library(PkgConfig::SDL2 ${lib}/libSDL2.a INCLUDES ${include} ${include}/SDL2)
add_library(PkgConfig::OPENAL INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::OPENAL PROPERTIES INTERFACE_LINK_LIBRARIES "-lopenal")
qb_web_library(qb_web_ogg ${lib}/libogg.a)
qb_web_library(qb_web_vorbis ${lib}/libvorbis.a USES qb_web_ogg)
qb_web_library(PkgConfig::VORBIS ${lib}/libvorbisfile.a INCLUDES ${include} USES qb_web_vorbis)
qb_web_library(PkgConfig::ENET ${lib}/libenet.a INCLUDES ${include})
qb_web_library(PkgConfig::MINIUPNPC ${lib}/libminiupnpc.a INCLUDES ${include} ${include}/miniupnpc)
qb_web_library(qb_natpmp ${lib}/libnatpmp.a INCLUDES ${include})
