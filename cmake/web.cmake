# The browser build (scripts/web): qbgame as WebAssembly for a page, its data/ in a preloaded
# package, and the same program for Node (qbgame_node), which verifies recordings in tests.
# data/ comes from a build for the build machine (QB_WEB_DATA_DIR), as for Windows.
set(QB_WEB_DATA_DIR "" CACHE PATH "The data/ folder a build for this machine wrote")
if(NOT EXISTS "${QB_WEB_DATA_DIR}/font.tga" AND NOT EXISTS "${QB_WEB_DATA_DIR}/music")
  file(GLOB data_files ${QB_WEB_DATA_DIR}/*)
  if(NOT data_files)
    message(FATAL_ERROR "QB_WEB_DATA_DIR (\"${QB_WEB_DATA_DIR}\") holds no data/: build with scripts/web")
  endif()
endif()
file(WRITE ${CMAKE_BINARY_DIR}/web/version.txt ${PROJECT_VERSION})

# The loop yields to the browser in its sleep (Asyncify): a page that never returned to the
# browser would hang. (Leaving calls through pointers out of Asyncify makes a smaller program,
# but the keys then no longer reach the menus.) The program's exit is the page's end: the page
# then shows its farewell. Node runs no loop (it verifies recordings), so its build needs none
# of it.
set(QB_WEB_COMMON_LINK -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sEXIT_RUNTIME=1 -lopenal
  --js-library ${PROJECT_SOURCE_DIR}/dist/web/library.js)
set_target_properties(qbgame PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/web SUFFIX ".js")
target_link_options(qbgame PRIVATE ${QB_WEB_COMMON_LINK}
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536 "-sASYNCIFY_IMPORTS=['qb_wait_for_frame']"
  -sENVIRONMENT=web -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1 -sFULL_ES2=1
  "-sEXPORTED_RUNTIME_METHODS=['FS','ENV']" -lidbfs.js --pre-js ${PROJECT_SOURCE_DIR}/dist/web/pre.js
  --preload-file ${QB_WEB_DATA_DIR}@/qbgame/data)
set_property(TARGET qbgame APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/dist/web/pre.js
                                                         ${PROJECT_SOURCE_DIR}/dist/web/library.js)

add_executable(qbgame_node src/shell/main.cpp)
target_link_libraries(qbgame_node PRIVATE qb_online qb_shell)
set_target_properties(qbgame_node PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/node
                      OUTPUT_NAME qbgame SUFFIX ".js")
target_link_options(qbgame_node PRIVATE ${QB_WEB_COMMON_LINK} -sENVIRONMENT=node -sNODERAWFS=1)
set_property(TARGET qbgame_node APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/dist/web/library.js)
