# Installs the build into a scratch prefix, then configures, builds and runs
# tests/consumer against that installation.
#   cmake -DBUILD_DIR=... -DCONSUMER_SOURCE=... -DSCRATCH=... [-DCONSUMER_FLAGS=...] -P run_consumer.cmake
cmake_minimum_required(VERSION 3.20)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed (${status}): ${command}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix "${SCRATCH}/prefix")
set(build "${SCRATCH}/build")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")

run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

# Only the scratch prefix may satisfy the searches below.
file(GLOB_RECURSE pc_files "${prefix}/*/tansy_parser.pc")
list(GET pc_files 0 pc_file)
get_filename_component(pc_dir "${pc_file}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} "${pc_dir}")

set(flags "")
if(CONSUMER_FLAGS)
  set(flags "-DCMAKE_C_FLAGS=${CONSUMER_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CONSUMER_FLAGS}")
endif()
run("${CMAKE_COMMAND}" -S "${CONSUMER_SOURCE}" -B "${build}"
  "-DCMAKE_PREFIX_PATH=${prefix}" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF ${flags})
run("${CMAKE_COMMAND}" --build "${build}")

foreach(program consumer_cmake consumer_pkgconfig)
  run("${build}/${program}")
  if(NOT last_output MATCHES "consumer ok")
    message(FATAL_ERROR "${program} printed:\n${last_output}")
  endif()
  message(STATUS "${program}: ${last_output}")
endforeach()
