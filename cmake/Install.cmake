# The package: the three libraries, the public headers, and their descriptions for CMake and pkg-config. Every path in
# it is relative, so the prefix can be moved.

if(PROJECT_IS_TOP_LEVEL AND NOT DEFINED CMAKE_INSTALL_LIBDIR)
  set(CMAKE_INSTALL_LIBDIR lib CACHE PATH "Where the libraries go, below the prefix")
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(staging ${PROJECT_BINARY_DIR}/package)

install(TARGETS ryn tz_base tz_pak EXPORT ryn INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The C header, then the object interface and what it includes.
set(public_headers
  ryn/dll/api.h

  ryn/construction/unit.h
  ryn/construction/unit_factory.h
  ryn/modification/unit.h
  ryn/modification/values.h
  ryn/view/item_processor.h
  ryn/view/kinds.h
  ryn/view/title.h
  ryn/view/unit.h
  ryn/view/values.h
  ryn/view/visitor.h

  common/error.h
  common/error_code.h
  common/guid.h
  common/non_copyable.h
  common/string.h
  platform/tz_base/error.h
  platform/tz_base/error_payload.h
)

# Users have folders called common/ and platform/ of their own, so ours move below ryn/, and the includes follow them.
foreach(header IN LISTS public_headers)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(READ ${PROJECT_SOURCE_DIR}/${header} text)
  string(REGEX REPLACE "#include \"(common|platform)/" "#include \"ryn/\\1/" text "${text}")
  string(REGEX REPLACE "^(common|platform)/" "ryn/\\1/" header ${header})
  file(WRITE ${staging}/${header} "${text}")
  cmake_path(GET header PARENT_PATH folder)
  install(FILES ${staging}/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder})
endforeach()

install(EXPORT ryn NAMESPACE ryn:: FILE rynTargets.cmake DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ryn)
write_basic_package_version_file(${staging}/rynConfigVersion.cmake COMPATIBILITY SameMajorVersion)
configure_file(cmake/rynConfig.cmake.in ${staging}/rynConfig.cmake @ONLY)
install(FILES ${staging}/rynConfig.cmake ${staging}/rynConfigVersion.cmake DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ryn)

cmake_path(RELATIVE_PATH CMAKE_INSTALL_PREFIX BASE_DIRECTORY ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig
  OUTPUT_VARIABLE pc_prefix)
cmake_path(RELATIVE_PATH CMAKE_INSTALL_FULL_LIBDIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}
  OUTPUT_VARIABLE pc_libdir)
cmake_path(RELATIVE_PATH CMAKE_INSTALL_FULL_INCLUDEDIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}
  OUTPUT_VARIABLE pc_includedir)
# A program links only with libryn and its companion; a static link would need the private heap's library too.
set(pc_libs_private "")
if(RYN_PRIVATE_HEAP)
  set(pc_libs_private "-lmimalloc")
endif()
configure_file(cmake/ryn.pc.in ${staging}/ryn.pc @ONLY)
install(FILES ${staging}/ryn.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
