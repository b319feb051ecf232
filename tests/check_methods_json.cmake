# The methods.json the build writes from src/methods.def must be the committed one byte for
# byte: the report tool, the Python module and the pages read the committed copy.
#   cmake -DGENERATED=build/methods.json -DCOMMITTED=tools/sortbench_report/methods.json -P ...
file(READ ${GENERATED} generated HEX)
file(READ ${COMMITTED} committed HEX)
if(NOT generated STREQUAL committed)
  message(FATAL_ERROR "${COMMITTED} differs from ${GENERATED}, which the build writes from the "
                      "method table (src/methods.def). If the table's change is meant, refresh "
                      "the committed copy: cp ${GENERATED} ${COMMITTED}")
endif()
