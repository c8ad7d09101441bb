# The functions a node runs, laid out together at the start of the program's text.
#
# A node pays in memory for every page of the program the kernel maps for it, and the kernel maps
# a file's pages in blocks of 64 KiB or more around each page touched: the code a start and an
# idle menu run, spread over the whole text, costs a node nearly all of it. With every function
# in a section of its own, the linker's own script, with the functions of src/hot_functions.txt
# (written by scripts/hot-functions) in a code segment of their own ahead of .text, gathers them
# into the pages they fill: first what a node keeps running, then what only its start runs,
# which the program gives back once its start is over; what runs after the idle menu leads .text.
# Only a linker whose built-in script has GNU ld's .text is given one; any other keeps its own
# layout.
#
#   vexal_hot_layout(PROGRAM LIBRARY LIST): PROGRAM is linked so, of its own code and LIBRARY's;
#   VEXAL_HOT_LAYOUT_LINKED is set where it is.

function(vexal_hot_layout target library list)
  set(dir ${CMAKE_BINARY_DIR}/hot_layout)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/probe.cpp "int main() { return 0; }\n")
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${flags} ${dir}/probe.cpp -o ${dir}/probe -Wl,--verbose
    OUTPUT_VARIABLE verbose ERROR_QUIET RESULT_VARIABLE failed)
  # The built-in script is printed between two lines of = signs.
  string(REGEX MATCH "\n=+\n(.*)\n=+\n" script "${verbose}")
  set(script "${CMAKE_MATCH_1}")
  string(REGEX MATCH "\n  \\.text[ \t]*:[ \t]*\n[ \t]*{\n" text_start "${script}")
  if(failed OR NOT text_start)
    message(STATUS "Hot layout: the linker's script has no .text of GNU ld's form; the layout stays its own")
    return()
  endif()

  # The list's three parts (scripts/hot-functions): what a node keeps running, what only its
  # start runs, what runs after its idle menu.
  file(STRINGS ${list} lines REGEX "^([.]text[.]|# Only the start|# After the idle menu)")
  set(kept "")
  set(start "")
  set(later "")
  set(part kept)
  foreach(line ${lines})
    if(line MATCHES "^# Only the start")
      set(part start)
    elseif(line MATCHES "^# After the idle menu")
      set(part later)
    else()
      string(APPEND ${part} "    *(${line} ${line}.*)\n")
    endif()
  endforeach()
  # The C runtime's start-up code and atexit go with the kept code (they are small and run again
  # at the end); constructors and main with the start's. The start's code lies between two
  # symbols, and the program gives its pages back once the start is over (dos::ReleaseStartCode).
  # It begins on a page of its own, and it ends the mapping: the rest of its last page is only
  # the file's next bytes, which run at the next segment's addresses, not here.
  set(laid_out "    *crt1.o(.text .text.*) *crti.o(.text .text.*) *crtbegin*.o(.text .text.*)\n")
  string(APPEND laid_out "    *libc_nonshared.a:*(.text .text.*)\n")
  string(APPEND laid_out "${kept}")
  string(APPEND laid_out "    . = ALIGN(CONSTANT (COMMONPAGESIZE));\n")
  string(APPEND laid_out "    vexal_start_code_begin = .;\n")
  string(APPEND laid_out "    *(.text.startup .text.startup.*)\n")
  string(APPEND laid_out "${start}")
  string(APPEND laid_out "    vexal_start_code_end = ALIGN(CONSTANT (COMMONPAGESIZE));\n")
  # The kernel's blocks stop at the end of a mapping: the code of a start and an idle menu is an
  # output section of its own, and the rest of the text begins more than a segment alignment
  # further on (at the same offset in the file, so the file does not grow), which makes the
  # linker give it a segment of its own. A node then maps only the pages of what it ran, not the
  # rest of the block that holds their end.
  set(hot "  .text.hot       :\n  {\n${laid_out}  }\n")
  string(APPEND hot "  . = ALIGN(CONSTANT (MAXPAGESIZE)) + CONSTANT (MAXPAGESIZE) + (. & (CONSTANT (MAXPAGESIZE) - 1));\n")
  string(REPLACE "${text_start}" "\n${hot}${text_start}${later}" script "${script}")
  # The read-only data of the program's own code (not of the libraries linked in, nearly none of
  # which a stdio node reads) goes with the ELF headers and the dynamic symbols, which the loader
  # reads at every start anyway: a node maps that first segment whole, a few pages, and none of
  # the block of .rodata. Strings are merged only within an output section, so none of the
  # program's ends up among a library's. Inserted before .init (or the alignment that starts
  # the code's segment): read-only data stays out of the code's pages where the linker keeps
  # them apart.
  string(REGEX MATCH "\n(  \\. = ALIGN\\(CONSTANT \\(MAXPAGESIZE\\)\\);\n)?  \\.init[ \t]*:" init_start "${script}")
  if(init_start)
    set(data "(.rodata .rodata.* .gnu.linkonce.r.*)")
    set(own ":*${data} *${CMAKE_STATIC_LIBRARY_PREFIX}${library}${CMAKE_STATIC_LIBRARY_SUFFIX}:*${data}")
    string(REPLACE "${init_start}" "\n  .rodata.hot     : { ${own} }${init_start}" script "${script}")
  endif()
  file(WRITE ${dir}/vexal.ld "${script}\n")
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})

  # Under link-time optimisation the sections are made at the link, so the option goes there too.
  target_compile_options(${target} PRIVATE -ffunction-sections)
  target_compile_options(${library} PRIVATE -ffunction-sections)
  # The map says where each function went (scripts/hot-functions reads it).
  target_link_options(${target} PRIVATE -ffunction-sections -Wl,-T,${dir}/vexal.ld -Wl,-Map=${dir}/vexal.map)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${dir}/vexal.ld)
  set(VEXAL_HOT_LAYOUT_LINKED TRUE PARENT_SCOPE)
endfunction()
