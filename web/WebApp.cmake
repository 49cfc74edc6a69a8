# The page's program: web/WebMain.cpp runs the window build's frame on the browser's frame
# callback. Linked to .js (emscripten's own page step fails here); web/index.html is the page.
add_executable(wobblemoor ${CMAKE_SOURCE_DIR}/web/WebMain.cpp)
target_link_libraries(wobblemoor PRIVATE wm_app wm_render wm_window wm_audio_sdl)
set_target_properties(wobblemoor PROPERTIES SUFFIX ".js")
set(_fonts /usr/share/fonts/truetype/dejavu)
# Through a file: a '$' on the link line does not survive the build tool and the shell.
file(WRITE ${CMAKE_BINARY_DIR}/web-js-library.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
target_link_options(wobblemoor PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  # Workers made before main() for the threads the game starts at boot (the sound warm-up,
  # the services' and advert networks' threads: ten at most, as counted in the browser).
  # Each one costs the start a copy of the program; more are made on demand.
  -sPTHREAD_POOL_SIZE=10
  -sINITIAL_MEMORY=128MB -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web,worker
  # SDL's audio and event code call these JavaScript helpers of emscripten's library.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web-js-library.json
  -sEXPORTED_RUNTIME_METHODS=FS,ccall,cwrap,UTF8ToString
  -sEXPORTED_FUNCTIONS=_main,_wm_drive,_wm_button_rect,_wm_set_safe_area
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js"
  # The levels, and the fonts where the desktop build finds them.
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${_fonts}/DejaVuSans.ttf@${_fonts}/DejaVuSans.ttf"
  "SHELL:--preload-file ${_fonts}/DejaVuSans-Bold.ttf@${_fonts}/DejaVuSans-Bold.ttf"
  "SHELL:--exclude-file *.md")
set_property(TARGET wobblemoor APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/pre.js)
