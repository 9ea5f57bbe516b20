# Where the library's code lies. The export's read walk pauses a millisecond between its
# objects, and on a shared machine it then finds the caches emptied: a read fetches every line of
# code it runs again, in every layer. So the code is compiled dense (branch targets and loops are
# not padded to 16 bytes), and the functions the walk runs (cmake/hot-functions.txt, written by
# scripts/hot-functions.sh, which CI runs to check that the list still names what the walk runs)
# lie together at the front of the library's code, each compiled into a section of its own and
# placed by lld's symbol ordering (without lld they lie as the compiler left them). Nothing
# changes but where the code lies: the same instructions run. What it buys: bench/README.md.
set(ZUNA_HOT_FUNCTIONS_ORDER ${CMAKE_BINARY_DIR}/generated/hot-functions.order)
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/hot-functions.txt zuna_hot_functions REGEX "^[^#]")
list(JOIN zuna_hot_functions "\n" zuna_hot_lines)
file(CONFIGURE OUTPUT ${ZUNA_HOT_FUNCTIONS_ORDER} CONTENT "${zuna_hot_lines}\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/hot-functions.txt)

# The library's objects: dense, each function in a section of its own.
function(zuna_code_layout target)
  target_compile_options(${target} PRIVATE -falign-jumps=1 -falign-loops=1 -ffunction-sections)
endfunction()
# A program or shared library linked from them, with the walk's functions together. The link
# is told not to name the list's names it cannot order: it would name two that the library holds
# a copy of and orders, for the shared C++ library holds them too. A name that is gone is
# caught by scripts/hot-functions.sh --check instead.
function(zuna_hot_functions_first target)
  if(ZUNA_LLD)
    target_link_options(${target} PRIVATE "-Wl,--symbol-ordering-file=${ZUNA_HOT_FUNCTIONS_ORDER}"
                        -Wl,--no-warn-symbol-ordering)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ZUNA_HOT_FUNCTIONS_ORDER})
  endif()
endfunction()
