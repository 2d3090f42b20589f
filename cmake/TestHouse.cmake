# The one way to register a test with CTest.
#
# tirma2_add_test(<name> SOURCES <files...> [LIBS <libs...>] [DEPENDS <targets...>]
#                 [ENVIRONMENT <VAR=value...>] [QT])
# tirma2_add_test(<name> COMMAND <program> <args...> [PASS <regular expression>]
#                 [ENVIRONMENT <VAR=value...>] [TIMEOUT <seconds>])
#
# The first builds <name> from SOURCES and runs it under CTest; the second runs a program of
# the project as it is and passes when its output matches PASS. Every test sees tests/ and the source
# root as include folders (tests/support/... and the program's own headers), knows where
# tirma2-sim and the tests' data are (TIRMA2_SIM_PATH, TIRMA2_TESTS_DIR), and has three
# minutes. QT: a QtTest program, linked to Qt Test and run on the offscreen platform.
function(tirma2_add_test name)
  cmake_parse_arguments(T "QT" "PASS;TIMEOUT" "SOURCES;LIBS;DEPENDS;ENVIRONMENT;COMMAND" ${ARGN})
  if(T_COMMAND)
    add_test(NAME ${name} COMMAND ${T_COMMAND})
    if(NOT T_TIMEOUT)
      set(T_TIMEOUT 60)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
    if(T_PASS)
      set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${T_PASS}")
    endif()
    if(T_ENVIRONMENT)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
    endif()
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  target_compile_definitions(${name} PRIVATE TIRMA2_SIM_PATH="$<TARGET_FILE:tirma2-sim>"
                             TIRMA2_TESTS_DIR="${PROJECT_SOURCE_DIR}/tests")
  set(environment ${T_ENVIRONMENT})
  if(T_QT)
    find_package(Qt6 REQUIRED COMPONENTS Test)
    target_link_libraries(${name} PRIVATE Qt6::Test)
    list(APPEND environment "QT_QPA_PLATFORM=offscreen" "QT_LOGGING_RULES=qt.qpa.*=false")
  else()
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  endif()
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 180)
  if(environment)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()
