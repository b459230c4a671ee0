# Compiler flags of our own targets, carried by interface targets that each of
# our targets links, so that outside code compiled in this build (JUCE) keeps
# its own flags. Never -ffast-math / -Ofast: the engine relies on IEEE NaN and
# infinity behaviour. Never a global -mavx2: wide kernels carry their own
# target attributes and are chosen at run time.
add_library(zev_own_flags INTERFACE)
target_compile_options(zev_own_flags INTERFACE
  -Wall -Wextra -Wno-unused-parameter
  # Products and sums round separately, so vector and scalar paths agree bit for bit.
  -ffp-contract=off)

# ZEV_SANITIZE=address,undefined or thread: every target of ours is built and
# linked with these sanitizers.
add_library(zev_sanitizers INTERFACE)
if(ZEV_SANITIZE)
  string(REPLACE "," ";" _zev_sanitizers "${ZEV_SANITIZE}")
  foreach(_s IN LISTS _zev_sanitizers)
    target_compile_options(zev_sanitizers INTERFACE -fsanitize=${_s})
    target_link_options(zev_sanitizers INTERFACE -fsanitize=${_s})
  endforeach()
  target_compile_options(zev_sanitizers INTERFACE -fno-omit-frame-pointer -fno-sanitize-recover=undefined -g1)
endif()
target_link_libraries(zev_own_flags INTERFACE zev_sanitizers)
