# `cpack -G DEB` in the build folder: quonbrel-vesk_<version>_amd64.deb of the whole installed
# tree under /usr, its library dependencies read from the programs themselves.
set(CPACK_PACKAGE_NAME ${QB_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR Harrowmil)
set(CPACK_PACKAGE_CONTACT "Harrowmil <games@harrowmil.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game of frogs catching flies on a pond")
set(CPACK_PACKAGE_DESCRIPTION "\
A small 2-D arcade game for one or two players on one keyboard. A pond seen
from the side: frogs stand on drifting lily pads, jump in arcs from pad to
pad, fall into the water and swim back, and catch flies with elastic tongues.
Computer frogs play at three skill levels.
.
Each level is one day, from dawn to night, in one of four seasons, with rain
or snow. The package holds the game, qbgame, and its settings program, Konfig.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://harrowmil.example/quonbrel-vesk)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Mesa draws for the game when no other OpenGL driver is installed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)
