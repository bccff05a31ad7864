# The version this build says it is, in the program, its resources, the
# archive names, the Debian package and the AppStream metadata.
#
# A release is the commit that turns CHANGELOG.md's "Unreleased" section into
# "## [VERSION] - YYYY-MM-DD" for the version of project(VERSION), and every
# commit with the same files. Its version is project(VERSION). Any other
# commit is a build between releases: it carries the newest release and the
# commit's time in UTC, 1.0.0.19+git20261225.120000, which Debian orders after
# that release and before the next one. The same commit always gives the
# same version, wherever it is checked out.
#
# Included by CMakeLists.txt, ft_version() sets in the caller's scope:
#   FT_VERSION          the version this build says it is
#   FT_IS_RELEASE       TRUE for a release, FALSE between releases
#   FT_VERSION_DATE     YYYY-MM-DD: the release's date, or the commit's
#   FT_RELEASED_VERSION the newest release CHANGELOG.md names
# Run as a script, `cmake -P cmake/version.cmake` prints FT_VERSION, for the
# release scripts.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

# ft_version(SOURCE_DIR PROJECT_VERSION): see above.
function(ft_version source project_version)
  set(changelog ${source}/CHANGELOG.md)
  file(STRINGS ${changelog} headings REGEX "^## ")
  set(newest "")
  set(date "")
  foreach(heading ${headings})
    if(heading MATCHES "^## \\[([0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+)\\] - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
      set(newest ${CMAKE_MATCH_1})
      set(date ${CMAKE_MATCH_2})
      set(newest_heading "${heading}")
      break()
    endif()
  endforeach()
  if(newest STREQUAL "")
    message(FATAL_ERROR "CHANGELOG.md: no release heading \"## [VERSION] - YYYY-MM-DD\"")
  endif()
  if(NOT newest STREQUAL project_version)
    message(FATAL_ERROR "CHANGELOG.md's newest release is ${newest}, project(VERSION) is "
      "${project_version}: a release changes both in one commit (see docs/releases.md)")
  endif()

  ft_changelog_sections(${changelog} sections)
  set(unreleased_entries FALSE)
  if("Unreleased" IN_LIST sections AND NOT FT_SECTION_Unreleased STREQUAL "")
    set(unreleased_entries TRUE)
  endif()

  # Git knows the commit that made the release heading; a later commit with
  # other files is not that release, even when it forgot its changelog line.
  find_program(FT_GIT git)
  set(in_git FALSE)
  if(FT_GIT)
    execute_process(COMMAND ${FT_GIT} -C ${source} rev-parse --verify -q HEAD
      RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
      set(in_git TRUE)
    endif()
  endif()
  # Changes to tracked files not committed yet: the build is of no commit,
  # and says so, newer than the commit it started from.
  set(dirty FALSE)
  if(in_git)
    execute_process(COMMAND ${FT_GIT} -C ${source} status --porcelain --untracked-files=no
      OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT changes STREQUAL "")
      set(dirty TRUE)
    endif()
  endif()
  set(is_release TRUE)
  if(unreleased_entries OR dirty)
    set(is_release FALSE)
  elseif(in_git)
    # A shallow clone may lack the release commit and take a later one for it.
    execute_process(COMMAND ${FT_GIT} -C ${source} rev-parse --is-shallow-repository
      OUTPUT_VARIABLE shallow OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(shallow STREQUAL "true")
      message(WARNING "A shallow clone cannot tell a release from a later commit that left "
        "CHANGELOG.md alone: build releases from a full clone")
    endif()
    execute_process(COMMAND ${FT_GIT} -C ${source} log -1 --format=%H -S "${newest_heading}" -- CHANGELOG.md
      OUTPUT_VARIABLE release_commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(release_commit STREQUAL "")
      # The heading is not committed yet.
      set(is_release FALSE)
    else()
      execute_process(COMMAND ${FT_GIT} -C ${source} diff --quiet ${release_commit} HEAD --
        RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
      if(NOT status EQUAL 0)
        set(is_release FALSE)
      endif()
    endif()
  endif()

  if(is_release)
    set(version ${newest})
  else()
    # The commit's own time: the same commit gives the same version. Without
    # git, the time the build is told (SOURCE_DATE_EPOCH) stands for it.
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
    if(in_git)
      execute_process(COMMAND ${FT_GIT} -C ${source} log -1 --format=%ct HEAD
        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    if(NOT epoch MATCHES "^[0-9]+$")
      message(FATAL_ERROR "A build between releases needs its commit's time: "
        "build from a git checkout or set SOURCE_DATE_EPOCH")
    endif()
    set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
    string(TIMESTAMP stamp "%Y%m%d.%H%M%S" UTC)
    string(TIMESTAMP date "%Y-%m-%d" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
    set(version "${newest}+git${stamp}")
    if(dirty)
      # The time of the build itself: each rebuild of changed files is newer
      # than the last, so that a package made from it replaces the one before.
      string(TIMESTAMP now "%Y%m%d.%H%M%S" UTC)
      string(APPEND version "+dirty${now}")
    endif()
  endif()

  set(FT_VERSION ${version} PARENT_SCOPE)
  set(FT_IS_RELEASE ${is_release} PARENT_SCOPE)
  set(FT_VERSION_DATE ${date} PARENT_SCOPE)
  set(FT_RELEASED_VERSION ${newest} PARENT_SCOPE)
endfunction()

# Text as a list of its lines, blank ones kept, and back: ";", "[" and "]"
# would split or join list elements, so they travel as control characters.
string(ASCII 1 FT_SEMICOLON)
string(ASCII 2 FT_OPEN_BRACKET)
string(ASCII 3 FT_CLOSE_BRACKET)
macro(ft_lines text out)
  string(REPLACE ";" "${FT_SEMICOLON}" ft_text_ "${text}")
  string(REPLACE "[" "${FT_OPEN_BRACKET}" ft_text_ "${ft_text_}")
  string(REPLACE "]" "${FT_CLOSE_BRACKET}" ft_text_ "${ft_text_}")
  string(REPLACE "\n" ";" ${out} "${ft_text_}")
endmacro()
macro(ft_line_text line out)
  string(REPLACE "${FT_SEMICOLON}" ";" ${out} "${line}")
  string(REPLACE "${FT_OPEN_BRACKET}" "[" ${out} "${${out}}")
  string(REPLACE "${FT_CLOSE_BRACKET}" "]" ${out} "${${out}}")
endmacro()

# ft_changelog_sections(CHANGELOG OUT): the sections of CHANGELOG.md in their
# order, as their names ("Unreleased", "1.0.0.19"), into OUT; each section's
# text, without its heading and the blank lines around it, goes into
# FT_SECTION_<name> and, for a release, its date into FT_SECTION_DATE_<name>.
function(ft_changelog_sections changelog out)
  file(READ ${changelog} text)
  ft_lines("${text}" lines)
  set(names)
  set(current "")
  foreach(encoded IN LISTS lines)
    ft_line_text("${encoded}" line)
    if(line MATCHES "^## \\[([^]]+)\\]( - ([0-9-]+))?")
      set(current ${CMAKE_MATCH_1})
      list(APPEND names ${current})
      set(body_${current} "")
      set(FT_SECTION_DATE_${current} "${CMAKE_MATCH_3}" PARENT_SCOPE)
    elseif(line MATCHES "^#")
      set(current "")
    elseif(NOT current STREQUAL "")
      string(APPEND body_${current} "${line}\n")
    endif()
  endforeach()
  foreach(name ${names})
    string(STRIP "${body_${name}}" body)
    set(FT_SECTION_${name} "${body}" PARENT_SCOPE)
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# ft_markdown_to_appstream(TEXT OUT): a changelog section's Markdown (plain
# paragraphs and "- " lists, their lines continued by indented ones, `code`)
# as the paragraphs and lists of an AppStream description.
function(ft_markdown_to_appstream text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REGEX REPLACE "`([^`]*)`" "<code>\\1</code>" text "${text}")
  ft_lines("${text}" lines)
  # Blocks: "p:text" for a paragraph, "li:text" for a list item.
  set(blocks)
  set(block "")
  foreach(line IN LISTS lines ITEMS "")
    string(STRIP "${line}" stripped)
    if(stripped STREQUAL "")
      if(NOT block STREQUAL "")
        list(APPEND blocks "${block}")
        set(block "")
      endif()
    elseif(line MATCHES "^- (.*)")
      if(NOT block STREQUAL "")
        list(APPEND blocks "${block}")
      endif()
      set(block "li:${CMAKE_MATCH_1}")
    elseif(block STREQUAL "")
      set(block "p:${stripped}")
    else()
      string(APPEND block " ${stripped}")
    endif()
  endforeach()
  set(xml "")
  set(in_list FALSE)
  foreach(block IN LISTS blocks)
    if(block MATCHES "^li:(.*)")
      if(NOT in_list)
        string(APPEND xml "        <ul>\n")
        set(in_list TRUE)
      endif()
      ft_line_text("${CMAKE_MATCH_1}" item)
      string(APPEND xml "          <li>${item}</li>\n")
    else()
      if(in_list)
        string(APPEND xml "        </ul>\n")
        set(in_list FALSE)
      endif()
      string(SUBSTRING "${block}" 2 -1 paragraph)
      ft_line_text("${paragraph}" paragraph)
      string(APPEND xml "        <p>${paragraph}</p>\n")
    endif()
  endforeach()
  if(in_list)
    string(APPEND xml "        </ul>\n")
  endif()
  set(${out} "${xml}" PARENT_SCOPE)
endfunction()

# ft_appstream_releases(SOURCE_DIR OUT): the <release> elements of the
# metadata, newest first: this build when it lies between releases, with the
# changes listed as Unreleased, then every release of CHANGELOG.md.
# Expects ft_version() to have run.
function(ft_appstream_releases source out)
  ft_changelog_sections(${source}/CHANGELOG.md sections)
  set(xml "")
  foreach(name ${sections})
    if(name STREQUAL "Unreleased")
      if(FT_IS_RELEASE)
        continue()
      endif()
      set(head "<release version=\"${FT_VERSION}\" date=\"${FT_VERSION_DATE}\" type=\"development\">")
    else()
      set(head "<release version=\"${name}\" date=\"${FT_SECTION_DATE_${name}}\">")
    endif()
    ft_markdown_to_appstream("${FT_SECTION_${name}}" description)
    string(APPEND xml "    ${head}\n      <description>\n${description}      </description>\n    </release>\n")
  endforeach()
  string(STRIP "${xml}" xml)
  set(${out} "${xml}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  get_filename_component(ft_source ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
  file(STRINGS ${ft_source}/CMakeLists.txt ft_project REGEX "^project\\(Firmwaretool VERSION ")
  string(REGEX REPLACE "^project\\(Firmwaretool VERSION ([0-9.]+).*" "\\1" ft_project_version "${ft_project}")
  ft_version(${ft_source} ${ft_project_version})
  # To standard output, which message() does not write.
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${FT_VERSION})
endif()
