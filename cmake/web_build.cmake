# Settings of the Emscripten build, included by the top-level CMakeLists
# before any target exists.

set(GREYFALLOW_TESTS OFF)

add_compile_options(-pthread)
add_link_options(-pthread)

# The toolchain's libc++ predates parts of C++20 the runtime uses; a small
# stand-in fills them in (see the header).
add_compile_options("SHELL:-include ${PROJECT_SOURCE_DIR}/runtime/platform/older_libcxx.h")

# Debian's emscripten runs its JavaScript passes with `node`; a node that is
# not Debian's own does not look in Debian's module folder for acorn, and
# every link fails without it.
set(GREYFALLOW_NODE_PATH "/usr/share/nodejs:/usr/lib/nodejs" CACHE STRING "NODE_PATH for emscripten's JS passes")
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=${GREYFALLOW_NODE_PATH}")

# A program of the browser build and the page around it, in `folder`:
# index.html, its scripts, style and service worker, and the program's
# greyfallow.js, greyfallow.wasm and greyfallow.worker.js. Nothing is
# loaded from anywhere else.
set(GREYFALLOW_PTHREAD_POOL 6 CACHE STRING "Workers started with the page: main, program, timer, control and spares")
function(greyfallow_web_site target folder)
  set(page ${PROJECT_SOURCE_DIR}/frontends/web)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME greyfallow SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${folder}
    LINK_DEPENDS "${page}/page_library.js")
  target_link_options(${target} PRIVATE
    # main runs on a worker, so that the program's waits never block the
    # page; the pool is started with the page because a worker asked for
    # later only starts once the page's thread is idle again.
    -sPROXY_TO_PTHREAD
    -sPTHREAD_POOL_SIZE=${GREYFALLOW_PTHREAD_POOL}
    -sINITIAL_MEMORY=128MB
    -sENVIRONMENT=web,worker
    -sEXPORTED_RUNTIME_METHODS=ccall
    --js-library ${page}/page_library.js)
  set(copies "")
  foreach(file index.html page.js page_field.js page.css sw.js)
    add_custom_command(OUTPUT ${folder}/${file} DEPENDS ${page}/site/${file}
      COMMAND ${CMAKE_COMMAND} -E copy ${page}/site/${file} ${folder}/${file})
    list(APPEND copies ${folder}/${file})
  endforeach()
  add_custom_target(${target}_page ALL DEPENDS ${copies})
endfunction()
