# The audio tests need only the audio layer: linked to it alone, so they build and run
# whatever state the rest of the engine and the game are in.
set_property(TARGET test_audio PROPERTY LINK_LIBRARIES
  wm_audio GTest::gtest GTest::gtest_main GTest::gmock)
