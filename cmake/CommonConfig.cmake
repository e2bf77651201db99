# One interface target carries the language standard, warnings and Qt strictness
# defines; every target of the project links it.
add_library(velt_common INTERFACE)
target_compile_features(velt_common INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(velt_common INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(velt_common INTERFACE
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH
    QT_USE_QSTRINGBUILDER)
