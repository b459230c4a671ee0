# The web-UI bridge against the real UI server of libCorehall.so: a test
# processor with the converter's four parameters and a second client of the
# bridge's instance as the peer. Sanitized builds check our code; the JUCE
# library stays plain.
zev_test_area(LAYER plugin LINK shared CHECKS asan)
if(ZEV_TEST_TARGET)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE zev_framework)
endif()
# GCC's -fsanitize=undefined leaves out float-to-int overflow, the fault the
# bridge's value checks guard against (a gesture value of 1e300).
if(ZEV_TEST_TARGET AND ZEV_SANITIZE MATCHES "undefined")
  target_compile_options(${ZEV_TEST_TARGET} PRIVATE -fsanitize=float-cast-overflow)
  target_link_options(${ZEV_TEST_TARGET} PRIVATE -fsanitize=float-cast-overflow)
endif()
