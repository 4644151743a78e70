# Library code must obtain memory only through the option hooks: no object
# file but the one holding the default hooks may call the system allocator
# or the C++ allocation operators.
#   cmake -DNM=... -DOBJECTS=a.o|b.o|... -DALLOWED=util.cpp -P check_allocation_calls.cmake
cmake_minimum_required(VERSION 3.20)
string(REPLACE "|" ";" objects "${OBJECTS}")
set(forbidden
  malloc calloc realloc reallocarray free strdup strndup aligned_alloc posix_memalign
  memalign valloc pvalloc)
set(offenders "")
foreach(object IN LISTS objects)
  get_filename_component(name "${object}" NAME)
  if(name MATCHES "^${ALLOWED}\\.o(bj)?$")
    continue()
  endif()
  execute_process(COMMAND "${NM}" -u "${object}" OUTPUT_VARIABLE undefined)
  string(REPLACE "\n" ";" lines "${undefined}")
  foreach(line IN LISTS lines)
    if(line MATCHES "U +([^ @]+)")
      set(symbol "${CMAKE_MATCH_1}")
      # operator new / new[] / delete / delete[] in every form
      if(symbol IN_LIST forbidden OR symbol MATCHES "^_Zn[wa]|^_Zd[la]")
        list(APPEND offenders "${name}: ${symbol}")
      endif()
    endif()
  endforeach()
endforeach()
if(offenders)
  string(REPLACE ";" "\n  " text "${offenders}")
  message(FATAL_ERROR "allocation outside the option hooks:\n  ${text}")
endif()
list(LENGTH objects n)
message(STATUS "${n} object files allocate only through the hooks")
