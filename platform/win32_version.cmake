# The executable's version resource. The version lives in one place, the VERSION file, as major.minor.patch.
file(STRINGS ${PROJECT_SOURCE_DIR}/VERSION VERSION LIMIT_COUNT 1)
if(NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "VERSION holds '${VERSION}', not major.minor.patch")
endif()
set(VERSION_COMMAS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/VERSION)
configure_file(${PROJECT_SOURCE_DIR}/platform/win32_version.rc.in ${PROJECT_BINARY_DIR}/win32_version.rc @ONLY)

enable_language(RC)
target_sources(talent-overlay PRIVATE ${PROJECT_BINARY_DIR}/win32_version.rc)
