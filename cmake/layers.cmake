# The companion's rooms form layers: a room includes only itself and the
# rooms below it (earlier in the list). tolvan_check_layers stops the
# configure step at the first include of a room above, naming the file, the
# line and both rooms. Run as a script
#   cmake -DROOT=DIR "-DROOMS=core;files;..." -P cmake/layers.cmake
# it checks DIR/src/app the same way (the test suite runs it on a tree made
# to break the rule).
function(tolvan_check_layers root rooms)
  set(problems "")
  list(LENGTH rooms n)
  foreach(room ${rooms})
    list(FIND rooms ${room} level)
    file(GLOB files ${root}/src/app/${room}/*.h ${root}/src/app/${room}/*.cpp ${root}/src/app/${room}/*.inc)
    foreach(f ${files})
      file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"app/[a-z_]+/")
      foreach(line ${lines})
        string(REGEX MATCH "\"app/([a-z_]+)/" _ "${line}")
        set(other ${CMAKE_MATCH_1})
        list(FIND rooms ${other} other_level)
        if(other_level EQUAL -1)
          string(APPEND problems "\n  ${f}: ${line}: src/app/${other} is no room of the companion")
        elseif(other_level GREATER level)
          string(APPEND problems "\n  ${f}: ${line}: ${room} is below ${other} and may not include it")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(problems)
    message(FATAL_ERROR "Includes against the companion's layers (${rooms}, lowest first):${problems}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED ROOT)
  tolvan_check_layers(${ROOT} "${ROOMS}")
endif()
