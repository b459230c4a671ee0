# The audio side of Helmix and Duolume without JUCE, against the real shell
# of libCorehall.so: binaural decoding, loudness publication, block
# capacity, the head-locked hand-over and the single-instance guard. No
# JUCE here, so the sanitizer builds do not compile JUCE.
zev_test_area(LAYER plugin LINK shared CHECKS asan tsan)
if(ZEV_TEST_TARGET)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE helmix_audio duolume_handover)
endif()
