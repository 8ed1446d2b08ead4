# The executable's resources: its version, its manifest and its icon. The version lives in one place, the
# VERSION file, as major.minor.patch.
file(STRINGS ${PROJECT_SOURCE_DIR}/VERSION VERSION LIMIT_COUNT 1)
if(NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "VERSION holds '${VERSION}', not major.minor.patch")
endif()
set(VERSION_COMMAS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/VERSION)
configure_file(${PROJECT_SOURCE_DIR}/platform/win32_version.rc.in ${PROJECT_BINARY_DIR}/win32_version.rc @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/platform/win32_manifest.xml.in ${PROJECT_BINARY_DIR}/win32_manifest.xml @ONLY)
# The .rc names its files by absolute path; windres embeds their bytes, never the path.
configure_file(${PROJECT_SOURCE_DIR}/platform/win32_resources.rc.in ${PROJECT_BINARY_DIR}/win32_resources.rc @ONLY)

enable_language(RC)
target_sources(talent-overlay PRIVATE ${PROJECT_BINARY_DIR}/win32_version.rc ${PROJECT_BINARY_DIR}/win32_resources.rc)
# windres reads the files the .rc names by itself, so CMake does not see them as inputs.
set_property(SOURCE ${PROJECT_BINARY_DIR}/win32_resources.rc APPEND PROPERTY OBJECT_DEPENDS
    "${PROJECT_BINARY_DIR}/win32_manifest.xml;${PROJECT_SOURCE_DIR}/app/icon/talent-overlay.ico")
