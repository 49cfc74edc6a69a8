# The SDL device against SDL's "dummy" and unknown audio drivers: no sound card or display is
# needed. Built without the shared precompiled header, as wm_audio_sdl is (SDL_mixer's macros).
set_target_properties(test_audio_sdl PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
