# Fails unless the two pictures differ by at most LIMIT, the normalised
# root-mean-square difference that ImageMagick's compare reports; the
# difference picture is written beside the actual one.
execute_process(COMMAND ${COMPARE} -metric RMSE ${ACTUAL} ${EXPECTED} ${DIFFERENCE}
                RESULT_VARIABLE result ERROR_VARIABLE metric)
string(REGEX MATCH "\\(([0-9.e+-]+)\\)" found "${metric}")
if(NOT found)
  message(FATAL_ERROR "no difference measured (${result}): ${metric}")
endif()
set(difference ${CMAKE_MATCH_1})
message(STATUS "difference ${difference} (limit ${LIMIT})")
if(difference GREATER LIMIT)
  message(FATAL_ERROR "the pictures differ by ${difference}, more than ${LIMIT}; see ${DIFFERENCE}")
endif()
