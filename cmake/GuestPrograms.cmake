# Guest (R3000, little-endian MIPS I) programs for the tests.
#
#   durezavor_guest_exe(<name> SOURCES ... [ADDRESS 0x80010000] [STACK 0x801FFFF0] [ENTRY symbol]
#                       [CFLAGS ...])
#       Builds a bare-metal program with the mipsel cross compiler and wraps it as
#       ${DUREZAVOR_GUEST_DIR}/<name>.exe (PS-X EXE). Beside it: <name>.elf, <name>.bin
#       (objcopy's flat image, an independent view of the loaded bytes) and <name>.sym
#       (nm's symbol list). ENTRY names the function the executable starts at, without the
#       start-up code (a program that returns to whoever started it; its bss is not
#       cleared). Target: guest_<name>.
#
#   durezavor_guest_words(<name> SOURCE file.s [ADDRESS 0x80010000])
#       Assembles exact instruction words (write ".set noreorder" where the encoding
#       matters) and generates ${DUREZAVOR_GUEST_DIR}/include/guest/<name>.h with
#       guest_words::<name>[] (the .text words), <name>_address and one
#       <name>_<symbol> constant per global symbol. Target: guest_words_<name>.
#
# A test target uses them with durezavor_use_guest(<test> <guest target>...).

include_guard(GLOBAL)

set(DUREZAVOR_GUEST_DIR "${PROJECT_BINARY_DIR}/guest")
set(DUREZAVOR_GUEST_SUPPORT "${PROJECT_SOURCE_DIR}/tests/guest/support")
file(MAKE_DIRECTORY "${DUREZAVOR_GUEST_DIR}/include/guest")

find_program(GUEST_CC mipsel-linux-gnu-gcc REQUIRED)
find_program(GUEST_AS mipsel-linux-gnu-as REQUIRED)
find_program(GUEST_LD mipsel-linux-gnu-ld REQUIRED)
find_program(GUEST_OBJCOPY mipsel-linux-gnu-objcopy REQUIRED)
find_program(GUEST_NM mipsel-linux-gnu-nm REQUIRED)

set(DUREZAVOR_GUEST_CFLAGS
  -march=r3000 -mno-abicalls -fno-pic -G0 -msoft-float -nostdlib -EL
  -ffreestanding -fno-builtin -fno-tree-loop-distribute-patterns -O2 -Wall -Wextra)

function(durezavor_guest_exe name)
  cmake_parse_arguments(ARG "" "ADDRESS;STACK;ENTRY" "SOURCES;CFLAGS" ${ARGN})
  set(entry_flag "")
  if(ARG_ENTRY)
    set(entry_flag "-Wl,--entry=${ARG_ENTRY}")
  endif()
  if(NOT ARG_ADDRESS)
    set(ARG_ADDRESS 0x80010000)
  endif()
  if(NOT ARG_STACK)
    set(ARG_STACK 0x801FFFF0)
  endif()
  set(out "${DUREZAVOR_GUEST_DIR}/${name}")
  set(objects "")
  set(support_sources "${DUREZAVOR_GUEST_SUPPORT}/crt0.S" "${DUREZAVOR_GUEST_SUPPORT}/libguest.c")
  if(ARG_ENTRY)
    set(support_sources "${DUREZAVOR_GUEST_SUPPORT}/libguest.c")
  endif()
  foreach(src IN LISTS support_sources ARG_SOURCES)
    get_filename_component(abs "${src}" ABSOLUTE)
    get_filename_component(stem "${src}" NAME)
    set(obj "${out}.objs/${stem}.o")
    add_custom_command(OUTPUT "${obj}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${out}.objs"
      COMMAND ${GUEST_CC} ${DUREZAVOR_GUEST_CFLAGS} ${ARG_CFLAGS}
              -I "${DUREZAVOR_GUEST_SUPPORT}" -c "${abs}" -o "${obj}"
      DEPENDS "${abs}" "${DUREZAVOR_GUEST_SUPPORT}/guest.h"
      COMMENT "guest cc ${name}/${stem}"
      VERBATIM)
    list(APPEND objects "${obj}")
  endforeach()
  add_custom_command(OUTPUT "${out}.elf" "${out}.bin" "${out}.sym" "${out}.exe"
    COMMAND ${GUEST_CC} ${DUREZAVOR_GUEST_CFLAGS} -static -Wl,--build-id=none
            "-Wl,--defsym=GUEST_LOAD_ADDRESS=${ARG_ADDRESS}" ${entry_flag}
            -T "${DUREZAVOR_GUEST_SUPPORT}/psx.ld" ${objects} -lgcc -o "${out}.elf"
    COMMAND ${GUEST_OBJCOPY} -O binary "${out}.elf" "${out}.bin"
    COMMAND sh -c "\"$0\" \"$1\" > \"$2\"" ${GUEST_NM} "${out}.elf" "${out}.sym"
    COMMAND guest_pack exe --stack ${ARG_STACK} "${out}.elf" "${out}.exe"
    DEPENDS ${objects} "${DUREZAVOR_GUEST_SUPPORT}/psx.ld" guest_pack
    COMMENT "guest link ${name}.exe"
    VERBATIM)
  add_custom_target(guest_${name} DEPENDS "${out}.exe")
endfunction()

function(durezavor_guest_words name)
  cmake_parse_arguments(ARG "" "SOURCE;ADDRESS" "" ${ARGN})
  if(NOT ARG_ADDRESS)
    set(ARG_ADDRESS 0x80010000)
  endif()
  get_filename_component(abs "${ARG_SOURCE}" ABSOLUTE)
  set(out "${DUREZAVOR_GUEST_DIR}/words/${name}")
  set(header "${DUREZAVOR_GUEST_DIR}/include/guest/${name}.h")
  add_custom_command(OUTPUT "${header}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${DUREZAVOR_GUEST_DIR}/words"
    COMMAND ${GUEST_AS} -march=r3000 -EL -mno-pdr -o "${out}.o" "${abs}"
    COMMAND ${GUEST_LD} -EL --build-id=none -Ttext=${ARG_ADDRESS} -e 0 -o "${out}.elf" "${out}.o"
    COMMAND guest_pack words ${name} "${out}.elf" "${header}"
    DEPENDS "${abs}" guest_pack
    COMMENT "guest as ${name}"
    VERBATIM)
  add_custom_target(guest_words_${name} DEPENDS "${header}")
endfunction()

function(durezavor_use_guest test_target)
  foreach(guest IN LISTS ARGN)
    add_dependencies(${test_target} ${guest})
  endforeach()
endfunction()
