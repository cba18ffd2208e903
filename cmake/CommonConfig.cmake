# One interface target that carries the language standard, warnings and Qt's safety defines;
# every target of the project links it.
add_library(quellary_common INTERFACE)
target_compile_features(quellary_common INTERFACE cxx_std_17)
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
target_compile_options(quellary_common INTERFACE
  -Wall -Wextra -Wnon-virtual-dtor -Wno-unused-parameter -finput-charset=UTF-8 -fexec-charset=UTF-8)
target_compile_definitions(quellary_common INTERFACE
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_FOREACH
  QT_DISABLE_DEPRECATED_BEFORE=0x060000)
