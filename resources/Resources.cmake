# What resources/Tarnwick.rc reads besides itself: CMake does not look inside .rc scripts, so the directory
# that compiles the script (resources/, the object library tw_resources) includes this file to rebuild it
# when an input changes.
file(GLOB TARNWICK_RESOURCE_INPUTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/resources/*.h ${CMAKE_SOURCE_DIR}/resources/*.rc ${CMAKE_SOURCE_DIR}/resources/*.manifest
  ${CMAKE_SOURCE_DIR}/resources/*.rtf ${CMAKE_SOURCE_DIR}/resources/images/*)
set_source_files_properties(${CMAKE_SOURCE_DIR}/resources/Tarnwick.rc PROPERTIES OBJECT_DEPENDS "${TARNWICK_RESOURCE_INPUTS}")
