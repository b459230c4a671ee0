# The 12-digit source revision that the audio listener reports as its build
# hash, read once at configure time; "000000000000" outside a git checkout.
execute_process(
  COMMAND git rev-parse HEAD
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  OUTPUT_VARIABLE _zev_revision
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET
  RESULT_VARIABLE _zev_revision_result)
if(_zev_revision_result EQUAL 0 AND _zev_revision MATCHES "^[0-9a-f]+$")
  string(SUBSTRING "${_zev_revision}" 0 12 _zev_revision)
else()
  set(_zev_revision "000000000000")
endif()
set_source_files_properties(${CMAKE_SOURCE_DIR}/engine/spatial/Zv_BuildRevision.cpp
  PROPERTIES COMPILE_DEFINITIONS "ZEV_SOURCE_REVISION=\"${_zev_revision}\"")
