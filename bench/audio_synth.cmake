# Needs only the audio layer: linked to it alone, so it builds whatever state the app is in.
set_property(TARGET bench_audio_synth PROPERTY LINK_LIBRARIES wm_audio benchmark::benchmark)
