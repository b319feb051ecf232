# The WebAssembly module of the playground page: the traced sorting forms, the generators and
# the JSON writer from the same sources as sortbench-trace, compiled by clang for wasm32-wasi
# against Debian's wasi-libc and libc++ headers, with the export shim in tools/wasm. CMake has
# one C++ compiler per build, so clang runs as custom commands; AUTO builds the module when a
# test compile works and otherwise says so in one line.
set(SORTBENCH_WASM AUTO CACHE STRING
    "Build the playground's WebAssembly module: AUTO (when the toolchain works), ON or OFF")
set_property(CACHE SORTBENCH_WASM PROPERTY STRINGS AUTO ON OFF)
set(SORTBENCH_WASM_SYSROOT /usr CACHE PATH
    "Sysroot with include/wasm32-wasi and lib/wasm32-wasi (Debian's wasi-libc: /usr)")

set(sortbench_wasm_module "")
set(wasm_hint "install wasi-libc lld-14 libclang-rt-14-dev-wasm32 libc++-14-dev-wasm32")
if(SORTBENCH_WASM)
  find_program(SORTBENCH_WASM_CXX NAMES clang++-14 clang++ DOC "clang for the WebAssembly module")
  set(wasm_include ${SORTBENCH_WASM_SYSROOT}/include/wasm32-wasi)
  # The sysroot's include directory itself holds the host's headers, so the standard headers
  # are named one by one: libc++'s first, then wasi-libc's. The program's signal handling is
  # compiled but never linked in; its header needs the emulation switched on.
  set(wasm_compile --target=wasm32-wasi --sysroot=${SORTBENCH_WASM_SYSROOT} -nostdlibinc
      -isystem ${wasm_include}/c++/v1 -isystem ${wasm_include}
      -std=c++20 -O2 -fno-exceptions -fno-rtti -D_WASI_EMULATED_SIGNAL ${sortbench_warnings})
  # The recursive quicksort's frame takes 16 bytes of this stack and a 4096-element array nests
  # it at most 4096 deep: 64 KiB, plus a partition's and the trace's frames. --stack-first puts
  # the stack below the static data, so that running past it traps instead of overwriting data.
  set(wasm_link --target=wasm32-wasi --sysroot=${SORTBENCH_WASM_SYSROOT} -mexec-model=reactor
      -Wl,--stack-first -Wl,-z,stack-size=262144 -Wl,--strip-all -lwasi-emulated-signal)
  set(wasm_works FALSE)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/wasm)
  if(SORTBENCH_WASM_CXX)
    set(probe ${CMAKE_CURRENT_BINARY_DIR}/wasm/probe)
    file(WRITE ${probe}.cpp "#include <cstdint>\n#include <cstdio>\nextern \"C\" "
         "__attribute__((export_name(\"f\"))) std::int32_t f() { return std::fflush(nullptr); }\n")
    execute_process(COMMAND ${SORTBENCH_WASM_CXX} ${wasm_compile} ${probe}.cpp ${wasm_link}
                            -o ${probe}.wasm
                    RESULT_VARIABLE probe_status OUTPUT_QUIET ERROR_QUIET)
    if(probe_status EQUAL 0)
      set(wasm_works TRUE)
    else()
      set(wasm_works FALSE)
    endif()
  endif()
  if(wasm_works)
    set(sortbench_wasm_module ${PROJECT_BINARY_DIR}/sortbench-trace.wasm)
    set(wasm_objects "")
    foreach(source IN LISTS sortbench_timed_sources sortbench_traced_sources
            ITEMS ${PROJECT_SOURCE_DIR}/tools/wasm/sortbench_wasm.cpp)
      get_filename_component(name ${source} NAME_WE)
      set(object ${CMAKE_CURRENT_BINARY_DIR}/wasm/${name}.o)
      add_custom_command(OUTPUT ${object}
        COMMAND ${SORTBENCH_WASM_CXX} ${wasm_compile} -I${sortbench_include_dir} -MD
                -MF ${object}.d -c ${source} -o ${object}
        DEPENDS ${source} DEPFILE ${object}.d
        COMMENT "Compiling ${name}.cpp for WebAssembly" COMMAND_EXPAND_LISTS VERBATIM)
      list(APPEND wasm_objects ${object})
    endforeach()
    add_custom_command(OUTPUT ${sortbench_wasm_module}
      COMMAND ${SORTBENCH_WASM_CXX} ${wasm_objects} ${wasm_link} -o ${sortbench_wasm_module}
      DEPENDS ${wasm_objects}
      COMMENT "Linking sortbench-trace.wasm" COMMAND_EXPAND_LISTS VERBATIM)
    add_custom_target(sortbench-wasm ALL DEPENDS ${sortbench_wasm_module})
  elseif(SORTBENCH_WASM STREQUAL "AUTO")
    message(STATUS "No clang for wasm32-wasi that works: building sortbench without the "
                   "playground's WebAssembly module (${wasm_hint}, then configure with "
                   "-DSORTBENCH_WASM=ON)")
  else()
    message(FATAL_ERROR "SORTBENCH_WASM=ON needs clang for wasm32-wasi with wasi-libc and "
                        "libc++ headers, which did not work: ${wasm_hint}, or configure with "
                        "-DSORTBENCH_WASM=OFF")
  endif()
endif()
