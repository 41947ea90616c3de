# korvex_add_resources(<target> [NAME <module name>] [STRINGS <file>]
#                      [BINARY <type> <id> <file>]... [PLD <id> <bytes> <seed>]...)
#
# Generates the module's resource table `korvex_module_resources` (see
# korvex/Resources.h) and adds it to <target>. Call it once for every program or
# shared library that uses ThisModule(), in the folder that defines the target;
# with no resources it gives an empty table. NAME defaults to the target name.
# Relative files are taken from the calling folder.
#
# STRINGS: a UTF-8 text file of string resources (type "STRING"), one a line:
#     <id> <language> <text>
#   <id> is a decimal number, <language> one of neutral, en, ru or a decimal
#   language number; the text runs from the first character after the blanks
#   that follow the language to the end of the line (it may be empty). Escapes
#   in the text: \n, \r, \t, \\ and \xHH (one byte; \x20 starts a text with a
#   blank). Blank lines and lines whose first character is '#' are skipped.
#   Example:  5001 en Read Data TimeOut occurs.\n\rRetry?
#
# BINARY: the bytes of <file> as a resource of <type> (for example BITMAP) and <id>.
#
# PLD: a programmable-logic image of type "ALTERAPLDDATA" and <id>: a 32-bit
#   little-endian bit count (8 x <bytes>), a 32-bit little-endian byte count,
#   then <bytes> pseudo-random bytes that depend only on <seed>.
function(korvex_add_resources target)
  get_property(done TARGET ${target} PROPERTY KORVEX_RESOURCES SET)
  if(done)
    message(FATAL_ERROR "korvex_add_resources: ${target} already has its resource table")
  endif()
  set(name ${target})
  set(args)
  set(files)
  set(mode)
  set(pending)
  foreach(arg IN LISTS ARGN)
    if(NOT pending AND arg MATCHES "^(NAME|STRINGS|BINARY|PLD)$")
      set(mode ${arg})
      if(mode STREQUAL "NAME" OR mode STREQUAL "STRINGS")
        set(pending 1)
      else()
        set(pending 3)
        string(TOLOWER "--${arg}" flag)
        list(APPEND args ${flag})
      endif()
      continue()
    endif()
    if(NOT pending)
      message(FATAL_ERROR "korvex_add_resources(${target}): unexpected argument '${arg}'")
    endif()
    math(EXPR pending "${pending} - 1")
    if(mode STREQUAL "NAME")
      set(name "${arg}")
    elseif(mode STREQUAL "STRINGS" OR (mode STREQUAL "BINARY" AND pending EQUAL 0))
      get_filename_component(file "${arg}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND files "${file}")
      if(mode STREQUAL "STRINGS")
        list(APPEND args --strings "${file}")
      else()
        list(APPEND args "${file}")
      endif()
    else()
      list(APPEND args "${arg}")
    endif()
  endforeach()
  if(pending)
    message(FATAL_ERROR "korvex_add_resources(${target}): ${mode} is missing its values")
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND korvex_rescomp ${out} ${name} ${args}
    DEPENDS korvex_rescomp ${files}
    COMMENT "Resource table of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  set_source_files_properties(${out} PROPERTIES
    INCLUDE_DIRECTORIES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/include)
  set_property(TARGET ${target} PROPERTY KORVEX_RESOURCES ${out})
endfunction()
