# The libraries of the Windows build, from QB_WINDOWS_PREFIX (made by scripts/windows), under the
# names the Linux build gets from pkg-config, so the targets link the same way on both.
set(QB_WINDOWS_PREFIX "" CACHE PATH "The Windows libraries scripts/windows built")
if(NOT EXISTS "${QB_WINDOWS_PREFIX}/include/SDL2/SDL.h")
  message(FATAL_ERROR "QB_WINDOWS_PREFIX (\"${QB_WINDOWS_PREFIX}\") holds no Windows libraries: build with scripts/windows")
endif()
set(lib ${QB_WINDOWS_PREFIX}/lib)
set(include ${QB_WINDOWS_PREFIX}/include)

# qb_windows_library(<target> INCLUDES <dirs...> LIBS <files or system libraries...> [DEFINES ...])
function(qb_windows_library target)
  cmake_parse_arguments(ARG "" "" "INCLUDES;LIBS;DEFINES" ${ARGN})
  foreach(file ${ARG_LIBS})
    if(IS_ABSOLUTE ${file} AND NOT EXISTS ${file})
      message(FATAL_ERROR "${file} is missing from the Windows libraries: run scripts/windows again")
    endif()
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}"
    INTERFACE_LINK_LIBRARIES "${ARG_LIBS}" INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}")
endfunction()

# Our main() is a plain main(): SDL's must not replace it.
qb_windows_library(PkgConfig::SDL2 INCLUDES ${include} ${include}/SDL2 LIBS ${lib}/libSDL2.dll.a
                   DEFINES SDL_MAIN_HANDLED)
qb_windows_library(OpenGL::GL LIBS opengl32)
qb_windows_library(OpenGL::GLU LIBS glu32)
qb_windows_library(PkgConfig::OPENAL INCLUDES ${include} ${include}/AL LIBS ${lib}/libOpenAL32.dll.a)
qb_windows_library(PkgConfig::VORBIS INCLUDES ${include}
                   LIBS ${lib}/libvorbisenc.a ${lib}/libvorbisfile.a ${lib}/libvorbis.a ${lib}/libogg.a)
qb_windows_library(PkgConfig::IMGUI INCLUDES ${include}/imgui LIBS ${lib}/libimgui.a PkgConfig::SDL2 OpenGL::GL imm32)
# ENet, linked statically; the network code also lists this machine's addresses (iphlpapi).
qb_windows_library(PkgConfig::ENET INCLUDES ${include} LIBS ${lib}/libenet.a ws2_32 winmm iphlpapi)
