# Header-only libraries of the build machine, made usable by a cross build.
#
# A cross build looks for packages under the target's root only, so the
# host's header-only packages are not found. Pointing the compiler at the
# host's /usr/include would be wrong: it would find the host's C library
# headers before the target's. Instead each package gets a directory of its
# own in the build tree that links to just its headers, and a small package
# configuration that find_package() picks up through <Package>_DIR.

set(_tesk_cross_root ${CMAKE_BINARY_DIR}/cross-packages)

# nlohmann_json (used by the tesk tool).
set(_tesk_json_headers /usr/include/nlohmann)
if(EXISTS ${_tesk_json_headers}/json.hpp)
  # The version macros moved out of json.hpp in 3.11.
  set(_tesk_json_version_lines "")
  foreach(_header json.hpp detail/abi_macros.hpp)
    if(EXISTS ${_tesk_json_headers}/${_header})
      file(STRINGS ${_tesk_json_headers}/${_header} _lines
           REGEX "#define NLOHMANN_JSON_VERSION_(MAJOR|MINOR|PATCH) +[0-9]+")
      list(APPEND _tesk_json_version_lines ${_lines})
    endif()
  endforeach()
  set(_tesk_json_version "")
  foreach(_part MAJOR MINOR PATCH)
    foreach(_line IN LISTS _tesk_json_version_lines)
      if(_line MATCHES "NLOHMANN_JSON_VERSION_${_part} +([0-9]+)")
        list(APPEND _tesk_json_version ${CMAKE_MATCH_1})
        break()
      endif()
    endforeach()
  endforeach()
  list(GET _tesk_json_version 0 _tesk_json_major)
  list(JOIN _tesk_json_version "." _tesk_json_version)

  set(_dir ${_tesk_cross_root}/nlohmann_json)
  file(MAKE_DIRECTORY ${_dir}/include)
  if(NOT EXISTS ${_dir}/include/nlohmann)
    file(CREATE_LINK ${_tesk_json_headers} ${_dir}/include/nlohmann SYMBOLIC)
  endif()
  file(WRITE ${_dir}/nlohmann_jsonConfig.cmake
"if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                        INTERFACE_INCLUDE_DIRECTORIES \"${_dir}/include\")
endif()
")
  file(WRITE ${_dir}/nlohmann_jsonConfigVersion.cmake
"set(PACKAGE_VERSION \"${_tesk_json_version}\")
if(PACKAGE_FIND_VERSION_MAJOR STREQUAL \"\" OR
   PACKAGE_FIND_VERSION_MAJOR EQUAL ${_tesk_json_major})
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
else()
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
endif()
if(PACKAGE_FIND_VERSION STREQUAL PACKAGE_VERSION)
  set(PACKAGE_VERSION_EXACT TRUE)
endif()
")
  set(nlohmann_json_DIR ${_dir} CACHE PATH "nlohmann_json for the cross build" FORCE)
endif()
