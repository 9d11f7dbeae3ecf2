# debian/changelog as CHANGELOG.md gives it, signed by debian/control's maintainer. Writes it to
# OUTPUT, or with CHECK set compares debian/changelog with it and fails when they differ, so that
# a release note added to CHANGELOG.md cannot be left out of the package.
#
#   cmake -DPROJECT_VERSION=1.2.3 -DOUTPUT=debian/changelog -P packaging/debian_changelog.cmake
#   cmake -DPROJECT_VERSION=1.2.3 -DCHECK=ON -P packaging/debian_changelog.cmake
get_filename_component(source_dir ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
include(${CMAKE_CURRENT_LIST_DIR}/generated_files.cmake)

file(STRINGS ${source_dir}/debian/control maintainer REGEX "^Maintainer: " LIMIT_COUNT 1)
string(REGEX REPLACE "^Maintainer: " "" maintainer "${maintainer}")
snake_read_changelog(${source_dir}/CHANGELOG.md releases)
if(CHECK)
  string(RANDOM LENGTH 8 suffix)
  set(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/debian-changelog-${suffix})
endif()
snake_write_debian_changelog("${releases}" "${maintainer}" ${OUTPUT})
if(CHECK)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT}
                          ${source_dir}/debian/changelog RESULT_VARIABLE differs)
  file(REMOVE ${OUTPUT})
  if(differs)
    message(FATAL_ERROR "debian/changelog is not what CHANGELOG.md gives; make it anew with\n"
            "  cmake -DPROJECT_VERSION=${PROJECT_VERSION} -DOUTPUT=debian/changelog "
            "-P packaging/debian_changelog.cmake")
  endif()
endif()
