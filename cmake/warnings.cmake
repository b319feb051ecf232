# The warnings and sanitizers of every build: the program and its tests (CMakeLists.txt), the
# WebAssembly module (cmake/wasm.cmake), the fuzz targets (fuzz/) and tests/huge, so that code
# that compiles cleanly in one compiles cleanly in all. Sets
#   sortbench_warnings          the warning options, with -Werror when SORTBENCH_WERROR is on
#   sortbench_sanitizers        the sanitizers of SORTBENCH_SANITIZE and of the fuzz targets
#   sortbench_sanitize_options  the compile options SORTBENCH_SANITIZE adds to the program
# A build that sets sortbench_werror_default before including this file gets it as the
# switch's default (fuzz/ and tests/huge are checks, so theirs is ON); the program's warnings
# are errors by default under CI only, so that a newer compiler cannot stop a user's build.
if(NOT DEFINED sortbench_werror_default)
  if(DEFINED ENV{CI})
    set(sortbench_werror_default ON)
  else()
    set(sortbench_werror_default OFF)
  endif()
endif()
option(SORTBENCH_WERROR "Treat warnings as errors" ${sortbench_werror_default})

set(sortbench_warnings -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)
if(SORTBENCH_WERROR)
  list(APPEND sortbench_warnings -Werror)
endif()

set(sortbench_sanitizers address,undefined)
set(sortbench_sanitize_options -fsanitize=${sortbench_sanitizers} -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
