# How every target of this project is compiled and linked. Nothing here reaches a project that embeds ours.

if(PROJECT_IS_TOP_LEVEL AND NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "The kind of build" FORCE)
endif()

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
add_compile_options(-Wall -Wextra)

if(NOT DEFINED CMAKE_INTERPROCEDURAL_OPTIMIZATION AND CMAKE_BUILD_TYPE STREQUAL "Release")
  include(CheckIPOSupported)
  check_ipo_supported(RESULT CMAKE_INTERPROCEDURAL_OPTIMIZATION LANGUAGES CXX)
endif()

# ryn_add_shared_library(<name> EXPORTS <version script> [SOURCES <file>...])
#
# Declares one of the libraries that we ship. They sit in one folder and find each other there. The version script
# keeps the standard library's template instances private: exported, they could pin the library in its process.
function(ryn_add_shared_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "EXPORTS" "SOURCES")
  cmake_path(ABSOLUTE_PATH arg_EXPORTS)

  add_library(${name} SHARED ${arg_SOURCES})
  add_library(ryn::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib
    BUILD_RPATH_USE_ORIGIN ON
    INSTALL_RPATH $ORIGIN
    LINK_DEPENDS ${arg_EXPORTS})

  # Symbols are bound at load, because binding one later takes stack that a failing call may not have.
  target_link_options(${name} PRIVATE
    LINKER:--version-script=${arg_EXPORTS} LINKER:--enable-new-dtags LINKER:-z,now LINKER:-z,relro)

  # Clang leaves a sanitizer's runtime to the executable, so an instrumented library has undefined symbols.
  if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    target_link_options(${name} PRIVATE LINKER:-z,defs)
  endif()
endfunction()
