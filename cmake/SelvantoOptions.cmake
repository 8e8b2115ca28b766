# Build options shared by every library of the project.

option(SELVANTO_WERROR "Treat compiler warnings as errors" OFF)
option(SELVANTO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(SELVANTO_ENGINE_ONLY "Build only the engines (PDF, RTF) and the platform pieces they need" OFF)
option(SELVANTO_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
option(SELVANTO_BENCHMARKS "Build the benchmark program" ON)

# Reuse object files across build trees and clones when ccache is installed.
find_program(SELVANTO_CCACHE ccache)
if(SELVANTO_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${SELVANTO_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${SELVANTO_CCACHE})
endif()

set(SELVANTO_WARNINGS
    -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough
    -Wmissing-declarations -Wformat=2)

if(SELVANTO_WERROR)
    list(APPEND SELVANTO_WARNINGS -Werror)
endif()

if(SELVANTO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
endif()

if(SELVANTO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "SELVANTO_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
    endif()
    # Every library is instrumented for coverage; only the fuzz executables link libFuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# selvanto_library(NAME SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A static library whose public include root is the project root, so headers are included as
# "pdf/file/crypto/md5.h" and a layer can only reach what it links.
function(selvanto_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${SELVANTO_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# selvanto_test(NAME SOURCES ... DEPS ... [LABELS ...])
# One GoogleTest binary per library; its cases are registered one by one with CTest.
# Every test binary links the test-support library (testsupport/); tests run from the project root.
function(selvanto_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${SELVANTO_WARNINGS})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} selvanto_testsupport GTest::gtest GTest::gmock
                                          GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE SELVANTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    # An empty LABELS value would swallow the property after it, so it is passed only when given.
    set(test_properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    if(ARG_LABELS)
        list(APPEND test_properties LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${test_properties})
endfunction()
