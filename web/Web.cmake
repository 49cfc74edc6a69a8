# The browser build (emscripten): the libraries come prebuilt from tools/web.sh's cache
# (WM_WEB_DEPS, built from Debian's source packages) under the same target names the desktop
# build finds on the system, so the engine's and game's build files stay as they are.
set(WM_WEB_DEPS "" CACHE PATH "the prefix tools/web.sh installs the web libraries into")
if(NOT EXISTS "${WM_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "WM_WEB_DEPS (${WM_WEB_DEPS}) has no web libraries; run tools/web.sh")
endif()
set(_inc "${WM_WEB_DEPS}/include")
set(_lib "${WM_WEB_DEPS}/lib")

# Every library was built with -pthread: the stand-in services keep their worker threads.
add_compile_options(-pthread -fexceptions -Wno-deprecated-experimental-coroutine)
# Stand-ins for what this emscripten's libc++ lacks (<coroutine>, <charconv>).
include_directories(SYSTEM ${CMAKE_SOURCE_DIR}/web/include)
add_link_options(-pthread -fexceptions)

function(wm_web_target name)
  cmake_parse_arguments(A "" "" "INCLUDES;LIBS;DEFS;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(A_INCLUDES)
    set_property(TARGET ${name} PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${A_INCLUDES})
  endif()
  if(A_LIBS)
    set_property(TARGET ${name} PROPERTY INTERFACE_LINK_LIBRARIES ${A_LIBS})
  endif()
  if(A_DEFS)
    set_property(TARGET ${name} PROPERTY INTERFACE_COMPILE_DEFINITIONS ${A_DEFS})
  endif()
  if(A_OPTIONS)
    set_property(TARGET ${name} PROPERTY INTERFACE_LINK_OPTIONS ${A_OPTIONS})
  endif()
endfunction()

wm_web_target(Threads::Threads)
wm_web_target(fmt::fmt INCLUDES ${_inc} DEFS FMT_HEADER_ONLY)
wm_web_target(spdlog::spdlog INCLUDES ${_inc} LIBS fmt::fmt DEFS SPDLOG_HEADER_ONLY SPDLOG_FMT_EXTERNAL)
wm_web_target(nlohmann_json::nlohmann_json INCLUDES ${_inc})
wm_web_target(SQLite::SQLite3 INCLUDES ${_inc} LIBS ${_lib}/libsqlite3.a)
wm_web_target(SDL2::SDL2 INCLUDES ${_inc}/SDL2 LIBS ${_lib}/libSDL2.a)
wm_web_target(PkgConfig::SDL2MIXER INCLUDES ${_inc}/SDL2 LIBS ${_lib}/libSDL2_mixer.a SDL2::SDL2)
wm_web_target(PkgConfig::BULLET INCLUDES ${_inc}/bullet
  LIBS ${_lib}/libBulletDynamics.a ${_lib}/libBulletCollision.a ${_lib}/libLinearMath.a)
# WebGL 2 through emscripten's GLES3 headers instead of libepoxy.
wm_web_target(PkgConfig::EPOXY)
# HTTP: the browser's XMLHttpRequest (engine/sdk/web/HttpWeb.cpp) instead of libcurl.
wm_web_target(WebHttp)
