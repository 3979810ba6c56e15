# Configures the parent project in a folder of the build tree and builds its C++17 consumer.
# Run with -DSTOMPDECK_ROOT=<source> -DWORK_DIR=<folder>.
find_program(CCACHE_PROGRAM ccache)
set(launcher)
if(CCACHE_PROGRAM)
    set(launcher -DCMAKE_C_COMPILER_LAUNCHER=${CCACHE_PROGRAM} -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE_PROGRAM})
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${STOMPDECK_ROOT}/Tests/CMake/Parent" -B "${WORK_DIR}"
            -DSTOMPDECK_ROOT=${STOMPDECK_ROOT} ${launcher}
    RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
    message(FATAL_ERROR "configuring the parent project failed")
endif()
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(
    COMMAND ${CMAKE_COMMAND} --build "${WORK_DIR}" --target parent_consumer -j ${cores}
    RESULT_VARIABLE built)
if(NOT built EQUAL 0)
    message(FATAL_ERROR "building the parent's C++17 consumer failed")
endif()
