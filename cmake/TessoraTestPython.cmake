# The Python interpreter of the tests. They check our files with independent readers: numpy and
# scipy.io (MAT-files) and xlrd (worksheets), so the interpreter must import all three. The first
# python3 that does is taken (one earlier on PATH without them, such as a user's own build, is
# passed over); configure with -DPython3_EXECUTABLE=<path> to name another.
set(TESSORA_TEST_PYTHON_MODULES numpy scipy.io xlrd)

function(tessora_python_has_test_modules result candidate)
  list(JOIN TESSORA_TEST_PYTHON_MODULES ", " modules)
  execute_process(COMMAND "${candidate}" -c "import ${modules}"
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

if(NOT Python3_EXECUTABLE)
  find_program(TESSORA_TEST_PYTHON NAMES python3 VALIDATOR tessora_python_has_test_modules
               DOC "A python3 that imports the tests' readers")
  if(TESSORA_TEST_PYTHON)
    set(Python3_EXECUTABLE "${TESSORA_TEST_PYTHON}" CACHE FILEPATH "The tests' Python interpreter")
  endif()
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(usable TRUE)
tessora_python_has_test_modules(usable "${Python3_EXECUTABLE}")
if(NOT usable)
  list(JOIN TESSORA_TEST_PYTHON_MODULES ", " modules)
  message(FATAL_ERROR "The tests need a python3 that imports ${modules}; ${Python3_EXECUTABLE} does not. "
                      "Install python3-numpy, python3-scipy and python3-xlrd (scripts/install-deps.sh), "
                      "name another interpreter with -DPython3_EXECUTABLE=<path>, "
                      "or configure without tests (-DBUILD_TESTING=OFF).")
endif()
message(STATUS "Python of the tests: ${Python3_EXECUTABLE}")
