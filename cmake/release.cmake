# What `cmake --install` lays out: the program folder of a release. The
# program works in the folder of its own file, so a release is a folder to
# drop into a firmware package, not a system-wide installation; the
# demonstration package comes along in a folder of its own.
#
# The `release` target installs that folder stripped into the build tree and
# packs it, reproducibly, into FT_RELEASE_DIR (see cmake/release-archive.sh).

set(FT_APPSTREAM_ID de.varelumen.firmwaretool)
# Where the published screenshot of the Linux window lies, for the metadata.
set(FT_SCREENSHOT_URL "https://www.varelumen.de/firmwaretool/firmwaretool-linux.png"
    CACHE STRING "Address of the Linux window's screenshot in the AppStream metadata")

# The release date is the one CHANGELOG.md gives the newest release (an
# "Unreleased" section above it is not one).
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md FT_NEWEST_RELEASE REGEX "^## \\[[0-9]" LIMIT_COUNT 1)
if(FT_NEWEST_RELEASE MATCHES "^## \\[([^]]+)\\] - ([0-9]+-[0-9]+-[0-9]+)")
  set(FT_CHANGELOG_VERSION ${CMAKE_MATCH_1})
  set(FT_RELEASE_DATE ${CMAKE_MATCH_2})
else()
  message(FATAL_ERROR "CHANGELOG.md: no release heading \"## [VERSION] - YYYY-MM-DD\"")
endif()
if(NOT FT_CHANGELOG_VERSION STREQUAL PROJECT_VERSION)
  message(WARNING "CHANGELOG.md's newest release is ${FT_CHANGELOG_VERSION}, the project is ${PROJECT_VERSION}")
endif()

# The program, and a copy of it in the demonstration package: the program
# works on the package beside it, so the copy builds at the first press.
set(FT_PROGRAMS firmwaretool)
if(WIN32)
  # Beside the program, for "Firmwaretool --serial ..." in cmd.exe, batch
  # files and PowerShell.
  list(APPEND FT_PROGRAMS firmwaretool_console)
endif()
install(TARGETS ${FT_PROGRAMS} RUNTIME DESTINATION .)
install(TARGETS ${FT_PROGRAMS} RUNTIME DESTINATION demo-package)
install(FILES ${PROJECT_SOURCE_DIR}/resources/README.user.md DESTINATION . RENAME README.md)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/demo-package DESTINATION .
        PATTERN .gitignore EXCLUDE
        PATTERN output EXCLUDE
        PATTERN usbconfig.h EXCLUDE
        PATTERN Seriennummern.csv EXCLUDE
        PATTERN Firmwaretool.lock EXCLUDE)

if(NOT WIN32)
  configure_file(${PROJECT_SOURCE_DIR}/resources/firmwaretool.metainfo.xml.in
                 ${FT_GENERATED_DIR}/${FT_APPSTREAM_ID}.metainfo.xml @ONLY)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/firmwaretool.desktop DESTINATION share/applications)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/icons/hicolor DESTINATION share/icons)
  install(FILES ${FT_GENERATED_DIR}/${FT_APPSTREAM_ID}.metainfo.xml DESTINATION share/metainfo)
endif()

if(WIN32)
  set(FT_RELEASE_NAME Firmwaretool-${PROJECT_VERSION}-windows-x86)
  set(FT_RELEASE_FORMAT zip)
else()
  set(FT_RELEASE_NAME firmwaretool-${PROJECT_VERSION}-linux-x86_64)
  set(FT_RELEASE_FORMAT tar.gz)
endif()
set(FT_RELEASE_DIR ${PROJECT_SOURCE_DIR}/build/release CACHE PATH "Where the release target writes its archive")

add_custom_target(release
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/release-stage
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --strip
          --prefix ${CMAKE_BINARY_DIR}/release-stage/${FT_RELEASE_NAME}
  COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/release-archive.sh
          ${CMAKE_BINARY_DIR}/release-stage ${FT_RELEASE_NAME} ${FT_RELEASE_FORMAT}
          ${FT_RELEASE_DIR} ${PROJECT_SOURCE_DIR}
  DEPENDS firmwaretool $<$<BOOL:${WIN32}>:firmwaretool_console>
  USES_TERMINAL
  VERBATIM)
