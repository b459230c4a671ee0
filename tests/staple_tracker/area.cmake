zev_test_area(LAYER tracker LINK shared CHECKS asan tsan)
if(ZEV_TEST_TARGET)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE zev_staple_tracker)
endif()
