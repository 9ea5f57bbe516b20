# Installs the build tree into a fresh prefix and checks what a host finds there: the library, the
# public header unchanged, the pkg-config file and the CMake package. With EXAMPLES set it then
# builds the examples against the prefix with find_package(ZunaPCmd), and the C example once more
# with the flags pkg-config gives, runs both C programs against the simulated IXXAT adapter and,
# outside an emulator, the main job and the velocity move in the examples' simulated world.
#
# -D: BUILD_DIR, SOURCE_DIR, LIBRARY (file name), LIBDIR (below the prefix), HEADER, GENERATOR,
# C_COMPILER, CXX_COMPILER, TOOLCHAIN (or empty), EMULATOR (or empty), DRIVER_PATH, EXAMPLES,
# and the flags of a sanitizer tree: COMPILE_FLAGS, LINK_FLAGS, ARCH_FLAGS.
set(prefix ${BUILD_DIR}/install-check)
set(work ${BUILD_DIR}/install-check-work)
file(REMOVE_RECURSE ${prefix} ${work})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(file ${LIBDIR}/${LIBRARY} include/ZunaPCmd.h ${LIBDIR}/pkgconfig/ZunaPCmd.pc
             ${LIBDIR}/cmake/ZunaPCmd/ZunaPCmdConfig.cmake ${LIBDIR}/cmake/ZunaPCmd/ZunaPCmdConfigVersion.cmake
             ${LIBDIR}/cmake/ZunaPCmd/ZunaPCmdTargets.cmake)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "${file} was not installed under ${prefix}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${HEADER} ${prefix}/include/ZunaPCmd.h
  RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "the installed ZunaPCmd.h is not the public header")
endif()

if(EXAMPLES)
  # With CMake, as examples/CMakeLists.txt says.
  set(configure ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples -B ${work}/cmake -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
  # Flags given only where there are some, so that a toolchain's own (-m32) stay.
  if(TOOLCHAIN)
    list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
  endif()
  if(COMPILE_FLAGS)
    list(APPEND configure "-DCMAKE_C_FLAGS=${COMPILE_FLAGS}" "-DCMAKE_CXX_FLAGS=${COMPILE_FLAGS}"
      "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
  endif()
  run("configuring the examples" ${configure})
  file(STRINGS ${work}/cmake/CMakeCache.txt found REGEX "^ZunaPCmd_DIR:")
  if(NOT found MATCHES "^ZunaPCmd_DIR:PATH=${prefix}/")
    message(FATAL_ERROR "find_package(ZunaPCmd) did not take the installed package: ${found}")
  endif()
  run("building the examples" ${CMAKE_COMMAND} --build ${work}/cmake)

  # With pkg-config, as a plain compiler call.
  run("pkg-config" ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig
    pkg-config --cflags --libs ZunaPCmd)
  separate_arguments(flags UNIX_COMMAND "${ARCH_FLAGS} ${COMPILE_FLAGS} ${LINK_FLAGS} ${output}")
  run("compiling the C example with pkg-config's flags" ${C_COMPILER} -Wall -Wextra -Werror
    ${SOURCE_DIR}/examples/drive_info.c ${flags} -Wl,-rpath,${prefix}/${LIBDIR}
    -o ${work}/drive_info)

  # The main job and the velocity move as a user runs them, in the simulated world of the
  # examples (its simulator is a program of this tree: under an emulator it would not start).
  if(NOT EMULATOR)
    file(MAKE_DIRECTORY ${work}/output)
    foreach(job "main_job;${SOURCE_DIR}/examples/data;${work}/output;COM7" drive_velocity)
      list(POP_FRONT job program)
      run("running ${program} in the simulated world" bash ${SOURCE_DIR}/examples/simulated-world.sh ${BUILD_DIR}
        ${work}/cmake/${program} ${job})
      if(program STREQUAL "main_job" AND NOT output MATCHES "all [0-9]+ steps succeeded")
        message(FATAL_ERROR "${program} did not succeed:\n${output}")
      endif()
    endforeach()
  endif()

  foreach(program ${work}/cmake/drive_info ${work}/drive_info)
    run("running ${program}" ${CMAKE_COMMAND} -E env ZUNAPCMD_DRIVER_PATH=${DRIVER_PATH}
      ZUNASIM_CAN_NODES=1=ZUNA2 ${EMULATOR} ${program})
    if(NOT output MATCHES "all steps succeeded")
      message(FATAL_ERROR "${program} did not succeed:\n${output}")
    endif()
  endforeach()
endif()
file(REMOVE_RECURSE ${prefix} ${work})
