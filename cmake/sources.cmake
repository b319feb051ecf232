# The program's sources, for the main build, the fuzz targets and tests/huge alike.
#   sortbench_timed_sources   what sortbench runs: driver, seeds, arrays, arrangements, draws,
#                             the timed sorting forms, stopwatch, the quicksort's stack (no
#                             entry point)
#   sortbench_traced_sources  the traced sorting forms, the event store and the JSON writer,
#                             the command line of sortbench-trace (no entry point)
#   sortbench_entry_sources   the entry point of sortbench
#   sortbench_trace_entry_sources  the entry point of sortbench-trace
#   sortbench_queue_sources   the queue, which only its tests use
#   sortbench_sort_source, sortbench_sort_align_flags  the timed sorting code and its
#                             alignment options (see below)
#   sortbench_include_dir
set(sortbench_include_dir ${CMAKE_CURRENT_LIST_DIR}/../src)
cmake_path(NORMAL_PATH sortbench_include_dir)
set(_src ${sortbench_include_dir})
set(sortbench_timed_sources
  ${_src}/Array.cpp
  ${_src}/Arrangements.cpp
  ${_src}/Draws.cpp
  ${_src}/Sort.cpp
  ${_src}/StopWatch.cpp
  ${_src}/PilhaAD.cpp
  ${_src}/main.cpp
  ${_src}/Seeds.cpp)
set(sortbench_traced_sources
  ${_src}/SortTraced.cpp
  ${_src}/Trace.cpp
  ${_src}/TraceCli.cpp)
set(sortbench_entry_sources ${_src}/sortbench.cpp)
set(sortbench_trace_entry_sources ${_src}/sortbench_trace.cpp)
set(sortbench_queue_sources ${_src}/queue.cpp)

# The sorting routines start every function and loop on a 64-byte line, so that where the
# linker puts Sort.o in the program, the benchmarks or the tests does not change their speed
# (OFF only to see the difference, as bench/placement.sh does). The traced forms are not timed,
# so SortTraced.cpp is left as it is.
option(SORTBENCH_ALIGN_SORT "Align the sorting code's functions and loops to 64 bytes" ON)
if(SORTBENCH_ALIGN_SORT)
  set(sortbench_sort_align_flags -falign-functions=64 -falign-loops=64)
else()
  set(sortbench_sort_align_flags "")
endif()
set(sortbench_sort_source ${_src}/Sort.cpp)
unset(_src)
