# Install rules and the CMake package of the engine, for programs other than
# Todo that use it: the public headers, the static library and the package
# files. They belong to an install component of their own, left out of a
# plain install, so that the program's package does not carry them:
#
#   cmake --install <build dir> --component tesk_dev --prefix <prefix>
#
# then, in the other program, find_package(Tesk) and link Tesk::tesk.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
set(TESK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tesk)
set_target_properties(tesk PROPERTIES EXPORT_NAME tesk)
install(TARGETS tesk EXPORT TeskTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT tesk_dev EXCLUDE_FROM_ALL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tesk/include/tesk DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT tesk_dev EXCLUDE_FROM_ALL)
install(EXPORT TeskTargets NAMESPACE Tesk:: DESTINATION ${TESK_CMAKE_DIR}
        COMPONENT tesk_dev EXCLUDE_FROM_ALL)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TeskConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/tesk/TeskConfig.cmake INSTALL_DESTINATION ${TESK_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tesk/TeskConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tesk/TeskConfig.cmake ${PROJECT_BINARY_DIR}/tesk/TeskConfigVersion.cmake
        DESTINATION ${TESK_CMAKE_DIR} COMPONENT tesk_dev EXCLUDE_FROM_ALL)
