# The DNS-SD wrapper against avahi (the system's, or a private one on
# loopback), with avahi's own tools as the independent peers. No JUCE, so it
# runs under AddressSanitizer and UndefinedBehaviorSanitizer too.
zev_test_area(LAYER plugin LINK shared CHECKS asan AVAHI)
if(ZEV_TEST_TARGET)
  # avahi's client library announces crowds of services (ServiceCrowd).
  if(NOT TARGET PkgConfig::ZEV_AVAHI_CLIENT)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(ZEV_AVAHI_CLIENT REQUIRED IMPORTED_TARGET avahi-client)
  endif()
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE zev_zeroconf PkgConfig::ZEV_AVAHI_CLIENT)
endif()
