# What `cmake --install` lays out: the program folder of a release. The
# program works in the folder of its own file, so a release is a folder to
# drop into a firmware package, not a system-wide installation; the
# demonstration package comes along in a folder of its own.
#
# The `release` target installs that folder stripped into the build tree and
# packs it, reproducibly, into FT_RELEASE_DIR (see cmake/release-archive.sh).

set(FT_APPSTREAM_ID de.varelumen.firmwaretool)
# The desktop entries: the program's own for menus, and one that only offers
# it under "Öffnen mit" for folders. That one lists inode/directory; without
# a default in a mimeapps.list, GIO and xdg-open take the first entry of the
# folder's applications in mimeinfo.cache, which lists them by desktop file
# ID: its ID, with the vendor in front, comes after those of the file
# managers, so they stay the default for folders. KDE ranks by
# InitialPreference, which it sets below theirs.
set(FT_DESKTOP_ENTRIES ${PROJECT_SOURCE_DIR}/resources/firmwaretool.desktop
    ${PROJECT_SOURCE_DIR}/resources/zz-varelumen-firmwaretool-folder.desktop)
# Where the published screenshot of the Linux window lies, for the metadata.
set(FT_SCREENSHOT_URL "https://www.varelumen.de/firmwaretool/firmwaretool-linux.png"
    CACHE STRING "Address of the Linux window's screenshot in the AppStream metadata")

# The metadata's releases: every one CHANGELOG.md names, and this build
# first when it came after the newest.
ft_appstream_releases(${PROJECT_SOURCE_DIR} FT_APPSTREAM_RELEASES)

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
  install(FILES ${FT_DESKTOP_ENTRIES} DESTINATION share/applications)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/icons/hicolor DESTINATION share/icons)
  install(FILES ${FT_GENERATED_DIR}/${FT_APPSTREAM_ID}.metainfo.xml DESTINATION share/metainfo)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/firmwaretool.bash-completion
          DESTINATION share/bash-completion/completions RENAME firmwaretool)
endif()

if(WIN32)
  set(FT_RELEASE_NAME Firmwaretool-${FT_VERSION}-windows-x86)
  set(FT_RELEASE_FORMAT zip)
else()
  set(FT_RELEASE_NAME firmwaretool-${FT_VERSION}-linux-x86_64)
  set(FT_RELEASE_FORMAT tar.gz)
endif()
set(FT_RELEASE_DIR ${PROJECT_SOURCE_DIR}/build/release CACHE PATH "Where the release target writes its archive")

# Beyond what --strip removes, the Linux program loses the compilers' notes
# (.comment), as Debian strips its programs.
set(FT_STRIP_NOTES)
if(NOT WIN32)
  set(FT_STAGED ${CMAKE_BINARY_DIR}/release-stage/${FT_RELEASE_NAME})
  set(FT_STRIP_NOTES COMMAND ${CMAKE_STRIP} --remove-section=.comment --remove-section=.note
      ${FT_STAGED}/firmwaretool ${FT_STAGED}/demo-package/firmwaretool)
endif()
add_custom_target(release
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/release-stage
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --strip
          --prefix ${CMAKE_BINARY_DIR}/release-stage/${FT_RELEASE_NAME}
  ${FT_STRIP_NOTES}
  COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/release-archive.sh
          ${CMAKE_BINARY_DIR}/release-stage ${FT_RELEASE_NAME} ${FT_RELEASE_FORMAT}
          ${FT_RELEASE_DIR} ${PROJECT_SOURCE_DIR}
  DEPENDS firmwaretool $<$<BOOL:${WIN32}>:firmwaretool_console>
  USES_TERMINAL
  VERBATIM)
