# Read by find_package(ryn). Link with the target ryn::ryn.
include("${CMAKE_CURRENT_LIST_DIR}/rynTargets.cmake")
