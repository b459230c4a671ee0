# The plug-in framework's bus-layout checks and the companion plug-ins'
# layout rules, with the AAX rows reached through the wrapper type.
zev_test_area(LAYER plugin LINK shared)
if(ZEV_TEST_TARGET)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE zev_framework)
endif()
