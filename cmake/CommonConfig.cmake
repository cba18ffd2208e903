# One interface target that carries the language standard, warnings and Qt's safety defines;
# every target of the project links it.
add_library(quellary_common INTERFACE)
target_compile_features(quellary_common INTERFACE cxx_std_17)
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
target_compile_options(quellary_common INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -finput-charset=UTF-8 -fexec-charset=UTF-8)
# CI builds with QUELLARY_WERROR=ON (the Makefile's build), so that a new warning fails it.
option(QUELLARY_WERROR "Treat compiler warnings as errors" OFF)
if(QUELLARY_WERROR)
  target_compile_options(quellary_common INTERFACE -Werror)
endif()
target_compile_definitions(quellary_common INTERFACE
  QT_NO_CAST_TO_ASCII
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_FOREACH
  QT_DISABLE_DEPRECATED_BEFORE=0x060000)

# The program's own sources (src/, plugins/, bench/) build without Qt's implicit conversions
# from char strings; the tests keep them for their many literal argument and row lists.
add_library(quellary_strict_strings INTERFACE)
target_compile_definitions(quellary_strict_strings INTERFACE QT_NO_CAST_FROM_ASCII)
