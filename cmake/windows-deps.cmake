# The libraries of the Windows build, from QB_WINDOWS_PREFIX (made by scripts/windows), under the
# names the Linux build gets from pkg-config, so the targets link the same way on both.
set(QB_WINDOWS_PREFIX "" CACHE PATH "The Windows libraries scripts/windows built")
if(NOT EXISTS "${QB_WINDOWS_PREFIX}/include/SDL2/SDL.h")
  message(FATAL_ERROR "QB_WINDOWS_PREFIX (\"${QB_WINDOWS_PREFIX}\") holds no Windows libraries: build with scripts/windows")
endif()
set(lib ${QB_WINDOWS_PREFIX}/lib)
set(include ${QB_WINDOWS_PREFIX}/include)

# qb_windows_library(<target> <library file> [INCLUDES <dirs...>] [USES <what it needs...>]
#                    [DEFINES ...]): the library file is linked before what it uses.
function(qb_windows_library target file)
  cmake_parse_arguments(ARG "" "" "INCLUDES;USES;DEFINES" ${ARGN})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing from the Windows libraries: run scripts/windows again")
  endif()
  add_library(${target} UNKNOWN IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${file}
    INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}" INTERFACE_LINK_LIBRARIES "${ARG_USES}"
    INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}")
endfunction()

add_library(OpenGL::GL INTERFACE IMPORTED GLOBAL)
set_target_properties(OpenGL::GL PROPERTIES INTERFACE_LINK_LIBRARIES opengl32)
add_library(OpenGL::GLU INTERFACE IMPORTED GLOBAL)
set_target_properties(OpenGL::GLU PROPERTIES INTERFACE_LINK_LIBRARIES "glu32;opengl32")
# Our main() is a plain main(): SDL's must not replace it.
qb_windows_library(PkgConfig::SDL2 ${lib}/libSDL2.dll.a INCLUDES ${include} ${include}/SDL2
                   DEFINES SDL_MAIN_HANDLED)
qb_windows_library(PkgConfig::OPENAL ${lib}/libOpenAL32.dll.a INCLUDES ${include} ${include}/AL)
qb_windows_library(qb_windows_ogg ${lib}/libogg.a)
qb_windows_library(qb_windows_vorbis ${lib}/libvorbis.a USES qb_windows_ogg)
qb_windows_library(qb_windows_vorbisfile ${lib}/libvorbisfile.a USES qb_windows_vorbis)
qb_windows_library(PkgConfig::VORBIS ${lib}/libvorbisenc.a INCLUDES ${include}
                   USES qb_windows_vorbisfile qb_windows_vorbis)
qb_windows_library(PkgConfig::IMGUI ${lib}/libimgui.a INCLUDES ${include}/imgui
                   USES PkgConfig::SDL2 OpenGL::GL imm32)
# ENet, linked statically; the network code also lists this machine's addresses (iphlpapi).
qb_windows_library(PkgConfig::ENET ${lib}/libenet.a INCLUDES ${include} USES ws2_32 winmm iphlpapi)
# Asking routers for a port: miniupnpc and libnatpmp, both linked statically.
qb_windows_library(PkgConfig::MINIUPNPC ${lib}/libminiupnpc.a INCLUDES ${include} USES ws2_32 iphlpapi
                   DEFINES MINIUPNP_STATICLIB)
qb_windows_library(qb_natpmp ${lib}/libnatpmp.a INCLUDES ${include} USES ws2_32 iphlpapi DEFINES NATPMP_STATICLIB)
