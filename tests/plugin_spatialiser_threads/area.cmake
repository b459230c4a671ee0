# Pannora's processor with its blocks on one thread while it and other
# instances prepare on others, against the real shell of libCorehall.so:
# under ThreadSanitizer they must not race, under AddressSanitizer no block
# may use objects built for another size. Sanitized builds check our code;
# the JUCE library stays plain.
zev_test_area(LAYER plugin LINK shared CHECKS asan tsan)
if(ZEV_TEST_TARGET)
  target_sources(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugin_spatialiser/no_outside_programs.cpp)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE Pannora)
  target_include_directories(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugin_spatialiser)
endif()
