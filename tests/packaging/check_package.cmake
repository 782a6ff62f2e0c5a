# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the build tree's CPack configuration into a
# scratch folder (the build tree's own _CPack_Packages is left alone), then
# checks its control fields, its file list with owners and modes, the unpacked
# contents, and what lintian says.
# -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch folder> -DVERSION=<project version>
# -DCPACK=<cpack>
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/installed_layout.cmake)

bytemosaic_require_program(DPKG_DEB dpkg-deb dpkg)
bytemosaic_require_program(DPKG_SHLIBDEPS dpkg-shlibdeps dpkg-dev)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
bytemosaic_run(${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -G DEB -B ${WORK_DIR})

bytemosaic_run(dpkg --print-architecture)
string(STRIP "${BYTEMOSAIC_RUN_OUTPUT}" arch)
set(deb ${WORK_DIR}/bytemosaic_${VERSION}_${arch}.deb)
file(GLOB debs ${WORK_DIR}/*.deb)
if(NOT debs STREQUAL deb)
  message(FATAL_ERROR "cpack made \"${debs}\"; expected ${deb}")
endif()

function(control_field name expected)
  bytemosaic_run(${DPKG_DEB} -f ${deb} ${name})
  string(STRIP "${BYTEMOSAIC_RUN_OUTPUT}" value)
  if(NOT "${value}" MATCHES "${expected}")
    message(FATAL_ERROR "${name}: \"${value}\" does not match \"${expected}\"")
  endif()
  message(STATUS "${name}: ${value}")
endfunction()
control_field(Package "^bytemosaic$")
control_field(Version "^${VERSION}$")
control_field(Architecture "^${arch}$")
control_field(Section "^graphics$")
control_field(Maintainer "^[^<]+ <[^>@]+@[^>]+>$")
# The summary line, then an extended description.
control_field(Description "^[^\n]+\n .+")
# Computed by dpkg-shlibdeps: whatever the program links, the C library is
# among it. An empty field would let apt install a program that cannot start.
control_field(Depends "(^|, )libc6 \\(>= [^)]+\\)")

# File list, owners and modes as dpkg will lay them down.
bytemosaic_run(${DPKG_DEB} -c ${deb})
string(REPLACE "\n" ";" listing "${BYTEMOSAIC_RUN_OUTPUT}")
set(packaged)
foreach(line IN LISTS listing)
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^([-dl][rwxsStT-]+) ([^ ]+) +[0-9]+ [0-9-]+ [0-9:]+ \\./(.*)$")
    message(FATAL_ERROR "cannot read this line of dpkg-deb -c: ${line}")
  endif()
  set(mode ${CMAKE_MATCH_1})
  set(owner ${CMAKE_MATCH_2})
  set(path ${CMAKE_MATCH_3})
  if(NOT owner STREQUAL "root/root")
    message(FATAL_ERROR "${path} belongs to ${owner}, not root/root")
  endif()
  if(path MATCHES "/$" OR path STREQUAL "")
    set(expectedMode drwxr-xr-x)
  elseif(path STREQUAL "usr/bin/bytemosaic")
    set(expectedMode -rwxr-xr-x)
  else()
    set(expectedMode -rw-r--r--)
  endif()
  if(NOT mode STREQUAL expectedMode)
    message(FATAL_ERROR "${path} has mode ${mode}, expected ${expectedMode}")
  endif()
  if(NOT path MATCHES "/$" AND NOT path STREQUAL "")
    if(NOT path MATCHES "^usr/(.*)")
      message(FATAL_ERROR "${path} lies outside /usr")
    endif()
    list(APPEND packaged ${CMAKE_MATCH_1})
  endif()
endforeach()
bytemosaic_expect_file_list("${packaged}" "the package")

set(root ${WORK_DIR}/unpacked)
bytemosaic_run(${DPKG_DEB} -x ${deb} ${root})
bytemosaic_check_installed_tree(${root}/usr ${VERSION} ${WORK_DIR})

find_program(LINTIAN lintian)
if(LINTIAN)
  # Warnings are printed for the reader; only errors fail the package.
  execute_process(COMMAND ${LINTIAN} --fail-on error --tag-display-limit 0 --info ${deb}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE report ERROR_VARIABLE report)
  message(STATUS "lintian:\n${report}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lintian reports errors (or could not run: ${rc})")
  endif()
else()
  message(STATUS "lintian is not installed; the package is not linted")
endif()
