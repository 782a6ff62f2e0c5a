# SPDX-License-Identifier: GPL-3.0-or-later
# cmake --install into a fresh prefix, then the layout and the contents.
# -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch folder> -DVERSION=<project version>
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/installed_layout.cmake)

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

bytemosaic_run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
bytemosaic_expect_file_list("${installed}" "cmake --install")

find_program(installedProgram bytemosaic PATHS ${prefix}/bin NO_DEFAULT_PATH)
if(NOT installedProgram)
  message(FATAL_ERROR "bin/bytemosaic is installed but cannot be run")
endif()

bytemosaic_check_installed_tree(${prefix} ${VERSION} ${WORK_DIR})
