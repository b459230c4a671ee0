zev_test_area(LAYER shell LINK static CHECKS tsan)
# The shell tests reuse the loopback peers of the OSC tests (child
# processes, UDP sockets, waiting) and load the built library with dlopen.
target_sources(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/osc/OscTestSupport.cpp)
target_include_directories(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/osc)
target_link_libraries(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_DL_LIBS})
