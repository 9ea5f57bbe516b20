# The exported functions, read from the public header: every prototype
#   ZUNAPCMD_API <result> ZUNAPCMD_CALL VCM_<Name>(<arguments>);
# gives the name and its argument bytes (4 per argument: every argument is 32 bits or a pointer).
# From that one list come, in ${CMAKE_BINARY_DIR}/generated:
#   exports.list  the dynamic symbols the library defines, one per line: the plain names and, in
#                 the 32-bit build, the decorated ones (_VCM_Name@Bytes)
#   exports.map   the version script: those names global, everything else local
#   ExportBytes.h the argument bytes of each name, for the decorated aliases that the 32-bit
#                 build defines beside each function (api/ExportAlias.h)
#
# The linkers read "name@version" in an object's symbol as a symbol version, so the aliases are
# linked as _VCM_Name$Bytes and DecorateExports turns the '$' into '@' in the linked library
# (rebuilding its symbol hash table, which is kept in the classic form for that).

# Rewrites a file only when its content changes, so that a new configure run relinks nothing.
function(zuna_write_if_changed path content)
  file(WRITE ${path}.new "${content}")
  file(COPY_FILE ${path}.new ${path} ONLY_IF_DIFFERENT)
  file(REMOVE ${path}.new)
endfunction()

function(zuna_exports library header)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(READ ${header} text)
  string(REGEX MATCHALL "ZUNAPCMD_CALL[ \t\r\n]+VCM_[A-Za-z0-9_]+\\([^)]*\\)" prototypes "${text}")
  set(decorate OFF)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(decorate ON)
  endif()
  set(symbols "")
  set(map "{\n  global:\n")
  set(bytesHeader "#pragma once\n// The argument bytes of each exported function (generated from the public header).\n")
  foreach(prototype IN LISTS prototypes)
    string(REGEX MATCH "VCM_[A-Za-z0-9_]+" name "${prototype}")
    string(REGEX MATCH "\\(.*\\)" arguments "${prototype}")
    if(arguments MATCHES "^\\([ \t\r\n]*(void)?[ \t\r\n]*\\)$")
      set(bytes 0)
    else()
      string(REGEX REPLACE "[^,]" "" commas "${arguments}")
      string(LENGTH "${commas}" count)
      math(EXPR bytes "4 * (${count} + 1)")
    endif()
    string(APPEND symbols "${name}\n")
    string(APPEND bytesHeader "#define ZUNA_EXPORT_BYTES_${name} \"${bytes}\"\n")
    string(APPEND map "    ${name};\n")
    if(decorate)
      string(APPEND symbols "_${name}@${bytes}\n")
      string(APPEND map "    _${name}$${bytes};\n")
    endif()
  endforeach()
  string(APPEND map "  local:\n    *;\n};\n")

  set(dir ${CMAKE_BINARY_DIR}/generated)
  zuna_write_if_changed(${dir}/exports.list "${symbols}")
  zuna_write_if_changed(${dir}/exports.map "${map}")
  zuna_write_if_changed(${dir}/ExportBytes.h "${bytesHeader}")
  target_link_options(${library} PRIVATE -Wl,--version-script=${dir}/exports.map)
  set_property(TARGET ${library} APPEND PROPERTY LINK_DEPENDS ${dir}/exports.map)
  target_compile_definitions(zuna PRIVATE ZUNAPCMD_BUILDING_LIBRARY)

  if(decorate)
    target_link_options(${library} PRIVATE -Wl,--hash-style=sysv)
    add_executable(zuna-decorate-exports ${CMAKE_SOURCE_DIR}/cmake/DecorateExports.cpp)
    add_custom_command(TARGET ${library} POST_BUILD
      COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:zuna-decorate-exports>
              $<TARGET_FILE:${library}>
      VERBATIM)
    add_dependencies(${library} zuna-decorate-exports)
  endif()
endfunction()
