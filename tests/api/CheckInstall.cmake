# Installs the build tree into a fresh folder and checks that the library and the public header
# arrived, the header unchanged.
set(prefix ${BUILD_DIR}/install-check)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
file(GLOB_RECURSE libraries ${prefix}/*/${LIBRARY})
if(NOT libraries)
  message(FATAL_ERROR "${LIBRARY} was not installed under ${prefix}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${HEADER} ${prefix}/include/ZunaPCmd.h
  RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "the installed ZunaPCmd.h is not the public header")
endif()
file(REMOVE_RECURSE ${prefix})
