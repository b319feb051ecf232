# A project of a user's, built against the installed package: installs into a scratch prefix,
# configures examples/cpp there with find_package(sortbench), runs own_sort into a log that
# holds a line of the six as well, and has the report read it.
file(REMOVE_RECURSE ${PREFIX} ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build
                        -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_CXX_COMPILER=${CXX}
                        "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring against the installed package failed: ${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building against the installed package failed: ${out}")
endif()
file(MAKE_DIRECTORY ${WORK}/run)
file(WRITE ${WORK}/run/in.txt "SortingInput.dat\n100;ran;npr;qui\n")
execute_process(COMMAND ${PREFIX}/bin/sortbench --seed 7 WORKING_DIRECTORY ${WORK}/run
                RESULT_VARIABLE result OUTPUT_QUIET)
execute_process(COMMAND ${WORK}/build/own_sort --seed 7 --log log.txt 100 300
                WORKING_DIRECTORY ${WORK}/run RESULT_VARIABLE own)
if(NOT result EQUAL 0 OR NOT own EQUAL 0)
  message(FATAL_ERROR "sortbench (${result}) or own_sort (${own}) failed")
endif()
execute_process(COMMAND ${PYTHON} ${PREFIX}/bin/sortbench-report show --csv out.csv log.txt
                WORKING_DIRECTORY ${WORK}/run RESULT_VARIABLE result OUTPUT_VARIABLE text
                ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the report did not read the log: ${result} ${error}")
endif()
file(READ ${WORK}/run/out.csv csv)
# 4 arrangements, 2 sizes, 4 routines, and the line of the six.
string(REGEX MATCHALL "\nstd::sort \\(own\\),Random,100," sort_lines "\n${csv}")
string(REGEX MATCHALL "\n[^\n]*\\(own\\)," own_lines "\n${csv}")
list(LENGTH own_lines own_count)
if(NOT sort_lines OR NOT own_count EQUAL 32 OR NOT csv MATCHES "\nQuicksort,Random,100,")
  message(FATAL_ERROR "the report read ${own_count} lines of own routines: ${csv}")
endif()
