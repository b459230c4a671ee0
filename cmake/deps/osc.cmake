# oscpack (Debian liboscpack-dev): UDP sockets, receive multiplexer with timers,
# OSC packet reading and writing. Headers are included as <oscpack/...>.
# Public: the shell's OSC classes derive from oscpack's types, so whoever
# includes them needs oscpack too.
find_path(OSCPACK_INCLUDE_DIR oscpack/osc/OscPacketListener.h REQUIRED)
find_library(OSCPACK_LIBRARY oscpack REQUIRED)
add_library(corehall_public_deps INTERFACE)
set_target_properties(corehall_public_deps PROPERTIES EXPORT_NAME oscpack)
target_include_directories(corehall_public_deps INTERFACE ${OSCPACK_INCLUDE_DIR})
target_link_libraries(corehall_public_deps INTERFACE ${OSCPACK_LIBRARY})
