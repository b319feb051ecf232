# Installs into a scratch prefix and checks that both programs land there and run.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(program sortbench sortbench-trace sortbench-report)
  if(NOT EXISTS ${PREFIX}/bin/${program})
    message(FATAL_ERROR "${program} was not installed")
  endif()
endforeach()
execute_process(COMMAND ${PYTHON} ${PREFIX}/bin/sortbench-report --help
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "installed sortbench-report --help failed: ${result}")
endif()
execute_process(COMMAND ${PREFIX}/bin/sortbench-trace qui --values 2,1
                RESULT_VARIABLE result OUTPUT_VARIABLE trace)
if(NOT result EQUAL 0 OR NOT trace MATCHES "\"counts\":{\"assignments\":4,\"comparisons\":8}")
  message(FATAL_ERROR "installed sortbench-trace did not trace: ${result}")
endif()
if(NOT EXISTS ${PREFIX}/share/doc/sortbench/docs/counting.md)
  message(FATAL_ERROR "the counting rules the trace page links to were not installed")
endif()
execute_process(COMMAND ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/check_links.py
                        ${PREFIX}/share/doc/sortbench
                RESULT_VARIABLE result OUTPUT_VARIABLE broken)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "installed docs have broken links:\n${broken}")
endif()
# With the WebAssembly module built: the page beside the docs, and the installed tool finds the
# module to write it again.
if(PLAYGROUND)
  if(NOT EXISTS ${PREFIX}/share/doc/sortbench/playground.html)
    message(FATAL_ERROR "the playground page was not installed")
  endif()
  execute_process(COMMAND ${PYTHON} ${PREFIX}/bin/sortbench-report playground
                          --html ${PREFIX}/playground.html
                  RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0 OR NOT EXISTS ${PREFIX}/playground.html)
    message(FATAL_ERROR "installed sortbench-report playground failed: ${result} ${error}")
  endif()
endif()
file(MAKE_DIRECTORY ${PREFIX}/run)
file(WRITE ${PREFIX}/run/in.txt "SortingInput.dat\n10;sor;npr;qui\n")
execute_process(COMMAND ${PREFIX}/bin/sortbench WORKING_DIRECTORY ${PREFIX}/run
                RESULT_VARIABLE result OUTPUT_QUIET)
file(READ ${PREFIX}/run/log.txt log)
if(NOT result EQUAL 0 OR NOT log MATCHES "Quicksort;")
  message(FATAL_ERROR "installed sortbench did not run: ${result}")
endif()
# The Python packages, where the module is built: importable from the prefix's package
# directory, with the report package beside them.
if(PYTHON_PACKAGES)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${PREFIX}/${PYTHON_PACKAGES}
                          PYTHONDONTWRITEBYTECODE=1 ${MODULE_PYTHON} -c
                          "import sortbench, sortbench_report.models.log; print(sortbench.sorted('qui', [2, 1])[1].comparisons, sortbench.__file__)"
                  RESULT_VARIABLE result OUTPUT_VARIABLE imported ERROR_VARIABLE error)
  if(NOT result EQUAL 0 OR NOT imported MATCHES "^8 ${PREFIX}/")
    message(FATAL_ERROR "installed Python module did not import and sort: ${result} ${imported} ${error}")
  endif()
  # Type checkers find the package's types: the mark and the compiled part's stub.
  foreach(typed py.typed _core.pyi)
    if(NOT EXISTS ${PREFIX}/${PYTHON_PACKAGES}/sortbench/${typed})
      message(FATAL_ERROR "the module's ${typed} was not installed")
    endif()
  endforeach()
  # A prefix that is Python's user base (cmake --install build --prefix ~/.local) puts the
  # packages in its site-packages, where the interpreter looks without PYTHONPATH.
  execute_process(COMMAND ${MODULE_PYTHON} -c
                          "import site, sys; print(site.getuserbase(), site.getusersitepackages(), sep=';', end='')"
                  OUTPUT_VARIABLE user_site)
  list(GET user_site 0 user_base)
  list(GET user_site 1 user_packages)
  file(REMOVE_RECURSE ${PREFIX}-user)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${PREFIX}-user
                          ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${user_base}
                  RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0 OR NOT EXISTS ${PREFIX}-user${user_packages}/sortbench/__init__.py)
    message(FATAL_ERROR "an install into the user base did not put sortbench in ${user_packages}: ${result}")
  endif()
  file(REMOVE_RECURSE ${PREFIX}-user)
endif()
