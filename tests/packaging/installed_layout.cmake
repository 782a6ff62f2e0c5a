# SPDX-License-Identifier: GPL-3.0-or-later
# What an installation of Bytemosaic holds, relative to its prefix, and the
# checks that its files are what their place promises. Shared by the
# cmake --install test and the package test, so both hold the same line.

set(BYTEMOSAIC_ICON_SIZES 16 32 48 64 128 256)

set(BYTEMOSAIC_INSTALLED_FILES
  bin/bytemosaic
  share/applications/bytemosaic.desktop
  share/bytemosaic/bytemosaic.txt
  share/bytemosaic/testcard.scr
  share/doc/bytemosaic/changelog.gz
  share/doc/bytemosaic/copyright
  share/icons/hicolor/scalable/apps/bytemosaic.svg
  share/man/man1/bytemosaic.1.gz
  share/mime/packages/bytemosaic.xml
)
foreach(size IN LISTS BYTEMOSAIC_ICON_SIZES)
  list(APPEND BYTEMOSAIC_INSTALLED_FILES share/icons/hicolor/${size}x${size}/apps/bytemosaic.png)
endforeach()
list(SORT BYTEMOSAIC_INSTALLED_FILES)

# Fails unless `actual` (paths relative to the prefix) is exactly the list
# above: a missing file breaks the desktop, a stray one (a test program, a
# static library) has no business in a package.
function(bytemosaic_expect_file_list actual what)
  set(missing ${BYTEMOSAIC_INSTALLED_FILES})
  set(stray ${actual})
  list(REMOVE_ITEM missing ${actual})
  list(REMOVE_ITEM stray ${BYTEMOSAIC_INSTALLED_FILES})
  if(missing OR stray)
    list(JOIN missing "\n  " missingText)
    list(JOIN stray "\n  " strayText)
    message(FATAL_ERROR "${what} does not hold the expected files.\n"
                        "Missing:\n  ${missingText}\nNot expected:\n  ${strayText}")
  endif()
endfunction()

function(bytemosaic_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " commandText)
    message(FATAL_ERROR "${commandText} failed (${rc}):\n${out}")
  endif()
  set(BYTEMOSAIC_RUN_OUTPUT "${out}" PARENT_SCOPE)
endfunction()

function(bytemosaic_require_program var name package)
  find_program(${var} ${name})
  if(NOT ${var})
    message(FATAL_ERROR "${name} is needed for this test; it comes with the Debian package ${package} "
                        "(scripts/setup.sh installs it)")
  endif()
endfunction()

# The contents of an installed tree under `prefix`: icons of the size their
# folder names, a desktop entry whose command, icon and MIME types all exist
# in the same tree, a valid manual page, a reproducible gzip and a changelog
# that names this version.
function(bytemosaic_check_installed_tree prefix version scratch)
  foreach(size IN LISTS BYTEMOSAIC_ICON_SIZES)
    set(png ${prefix}/share/icons/hicolor/${size}x${size}/apps/bytemosaic.png)
    file(READ ${png} signature LIMIT 8 HEX)
    file(READ ${png} header OFFSET 16 LIMIT 8 HEX)
    string(SUBSTRING "${header}" 0 8 widthHex)
    string(SUBSTRING "${header}" 8 8 heightHex)
    math(EXPR width "0x${widthHex}")
    math(EXPR height "0x${heightHex}")
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
      message(FATAL_ERROR "${png} is not a ${size}x${size} PNG (${width}x${height})")
    endif()
  endforeach()
  file(READ ${prefix}/share/icons/hicolor/scalable/apps/bytemosaic.svg svg)
  if(NOT svg MATCHES "<svg ")
    message(FATAL_ERROR "the scalable icon is not an SVG")
  endif()

  file(SIZE ${prefix}/share/bytemosaic/testcard.scr screenSize)
  if(NOT screenSize EQUAL 6912 AND NOT screenSize EQUAL 6144)
    message(FATAL_ERROR "testcard.scr has ${screenSize} bytes; a Spectrum screen has 6912 (or 6144 without colour)")
  endif()
  file(SIZE ${prefix}/share/bytemosaic/bytemosaic.txt helpSize)
  if(helpSize EQUAL 0)
    message(FATAL_ERROR "the installed help text is empty")
  endif()

  # gzip -n leaves the name out and the time at zero: FLG and MTIME are 0.
  foreach(gz share/man/man1/bytemosaic.1.gz share/doc/bytemosaic/changelog.gz)
    file(READ ${prefix}/${gz} gzHeader LIMIT 8 HEX)
    if(NOT gzHeader STREQUAL "1f8b080000000000")
      message(FATAL_ERROR "${gz} is not a gzip file made with -n (header ${gzHeader})")
    endif()
  endforeach()
  bytemosaic_run(gzip -dc ${prefix}/share/doc/bytemosaic/changelog.gz)
  string(REGEX MATCH "^[^\n]*" firstLine "${BYTEMOSAIC_RUN_OUTPUT}")
  if(NOT firstLine MATCHES "^bytemosaic \\(([^)]*)\\)" OR NOT CMAKE_MATCH_1 STREQUAL version)
    message(FATAL_ERROR "the changelog's latest entry is \"${firstLine}\"; "
                        "it needs an entry for ${version} (packaging/changelog)")
  endif()
  bytemosaic_run(gzip -dc ${prefix}/share/man/man1/bytemosaic.1.gz)
  if(NOT BYTEMOSAIC_RUN_OUTPUT MATCHES "\\.TH BYTEMOSAIC 1 ")
    message(FATAL_ERROR "the manual page has no .TH BYTEMOSAIC 1 line")
  endif()
  find_program(MAN man)
  if(MAN)
    # The check lintian makes: every groff warning is a rendering fault.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80
                            ${MAN} --warnings -E UTF-8 -l -Tutf8 -Z ${prefix}/share/man/man1/bytemosaic.1.gz
                    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE warnings)
    if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
      message(FATAL_ERROR "man finds faults in the manual page:\n${warnings}")
    endif()
  endif()

  # The desktop entry and the files it names.
  set(desktop ${prefix}/share/applications/bytemosaic.desktop)
  bytemosaic_require_program(DESKTOP_FILE_VALIDATE desktop-file-validate desktop-file-utils)
  bytemosaic_run(${DESKTOP_FILE_VALIDATE} ${desktop})
  message(STATUS "desktop-file-validate: ${BYTEMOSAIC_RUN_OUTPUT}")
  file(STRINGS ${desktop} entry)
  set(exec "")
  set(icon "")
  set(mimeTypes "")
  foreach(line IN LISTS entry)
    if(line MATCHES "^Exec=([^ ]+)")
      set(exec ${CMAKE_MATCH_1})
    elseif(line MATCHES "^Icon=(.+)$")
      set(icon ${CMAKE_MATCH_1})
    elseif(line MATCHES "^MimeType=(.*)$")
      set(mimeTypes ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT EXISTS ${prefix}/bin/${exec})
    message(FATAL_ERROR "the desktop entry runs \"${exec}\", which is not in bin/")
  endif()
  if(NOT EXISTS ${prefix}/share/icons/hicolor/scalable/apps/${icon}.svg
     OR NOT EXISTS ${prefix}/share/icons/hicolor/48x48/apps/${icon}.png)
    message(FATAL_ERROR "the desktop entry's icon \"${icon}\" is not installed")
  endif()
  file(READ ${prefix}/share/mime/packages/bytemosaic.xml mimeXml)
  string(REGEX MATCHALL "<mime-type type=\"[^\"]+\"" declared "${mimeXml}")
  if(NOT declared)
    message(FATAL_ERROR "bytemosaic.xml declares no MIME type")
  endif()
  foreach(declaration IN LISTS declared)
    string(REGEX REPLACE ".*type=\"([^\"]+)\"" "\\1" type "${declaration}")
    list(APPEND declaredTypes ${type})
    if(NOT mimeTypes MATCHES "(^|;)${type};")
      message(FATAL_ERROR "the desktop entry does not offer to open ${type}, the type we declare")
    endif()
  endforeach()

  # Compile the MIME package the way the system's trigger will, and see that
  # a .scr file gets our type.
  find_program(UPDATE_MIME_DATABASE update-mime-database)
  if(UPDATE_MIME_DATABASE)
    set(mimeDir ${scratch}/mime)
    file(REMOVE_RECURSE ${mimeDir})
    file(MAKE_DIRECTORY ${mimeDir}/packages)
    file(COPY ${prefix}/share/mime/packages/bytemosaic.xml DESTINATION ${mimeDir}/packages)
    bytemosaic_run(${UPDATE_MIME_DATABASE} ${mimeDir})
    file(STRINGS ${mimeDir}/globs2 globs)
    list(GET declaredTypes 0 screenType)
    if(NOT "50:${screenType}:*.scr" IN_LIST globs)
      message(FATAL_ERROR "update-mime-database does not give *.scr the type ${screenType}:\n${globs}")
    endif()
  else()
    message(STATUS "shared-mime-info is not installed; the MIME package is not compiled")
  endif()
endfunction()
