zev_test_area(LAYER engine LINK static CHECKS asan)
target_link_libraries(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_DL_LIBS})
