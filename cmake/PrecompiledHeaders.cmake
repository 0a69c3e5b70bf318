# Precompiled headers, each shared by a family of targets.
#
# Qt 6's headers take seconds to parse in every C++20 file, longer than most of our files' own code,
# and the 2-core machines build everything from scratch. So each family's common headers are compiled
# once, by a small object library, and every target of the family reuses the result.
#
# GCC uses a precompiled header only where every macro it was built with is defined alike, and where
# the macros its headers test are; otherwise it parses the headers again without a word. So a family's
# header is built with the macros all of its targets share, LIBRARIES, and takes only the include
# folders of the rest, HEADERS_OF. The macros its headers test must agree within the family: QtTest
# tests QT_GUI_LIB, QT_WIDGETS_LIB and QT_NETWORK_LIB, the plugins' headers QT_PLUGIN and
# QT_STATICPLUGIN. -Werror=invalid-pch turns a header that cannot be used into a build error instead
# of a slow build.
option(MENDORA_PRECOMPILED_HEADERS "Share precompiled headers across targets" ON)

# mendora_pch_family(<family> HEADERS <header>... LIBRARIES <lib>... [HEADERS_OF <lib>...]
#                    [DEFINITIONS <def>...] [OPTIONS <opt>...])
function(mendora_pch_family family)
  cmake_parse_arguments(P "" "" "HEADERS;LIBRARIES;HEADERS_OF;DEFINITIONS;OPTIONS" ${ARGN})
  if(NOT MENDORA_PRECOMPILED_HEADERS)
    return()
  endif()
  set(_source ${CMAKE_BINARY_DIR}/pch/${family}.cpp)
  file(CONFIGURE OUTPUT ${_source} CONTENT "// Builds the ${family} family's precompiled header.\n")
  add_library(mendora_pch_${family} OBJECT ${_source})
  set_target_properties(mendora_pch_${family} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(mendora_pch_${family} PRIVATE ${P_LIBRARIES})
  foreach(_lib IN LISTS P_HEADERS_OF)
    target_include_directories(mendora_pch_${family} SYSTEM PRIVATE
      $<TARGET_PROPERTY:${_lib},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_compile_definitions(mendora_pch_${family} PRIVATE ${P_DEFINITIONS})
  target_compile_options(mendora_pch_${family} PRIVATE ${P_OPTIONS})
  target_precompile_headers(mendora_pch_${family} PRIVATE ${P_HEADERS})
endfunction()

# mendora_use_pch(<family> <target>...): the targets reuse the family's precompiled header.
# Loading one costs a second or two, so an executable's moc file goes without: the tests and
# benchmarks include their moc output in their sources, which leaves it empty.
function(mendora_use_pch family)
  if(NOT MENDORA_PRECOMPILED_HEADERS)
    return()
  endif()
  foreach(_target IN LISTS ARGN)
    get_target_property(_type ${_target} TYPE)
    if(_type STREQUAL "EXECUTABLE")
      get_target_property(_binary_dir ${_target} BINARY_DIR)
      set_source_files_properties(${_binary_dir}/${_target}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${_target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    target_precompile_headers(${_target} REUSE_FROM mendora_pch_${family})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${_target} PRIVATE -Werror=invalid-pch)
    endif()
  endforeach()
endfunction()
