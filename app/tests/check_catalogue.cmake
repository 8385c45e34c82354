# Checks that the committed catalogue holds exactly the texts of the
# sources: runs lupdate, as the update_translations target does, over a copy
# of it and compares the two without their source locations, which move
# with every edit and matter to no translator.
#
#   cmake -DLUPDATE=... -DPROJECT_IN=... -DGENERATE_PROJECT=... \
#         -DCATALOGUE=... -DWORK=... -P check_catalogue.cmake

foreach(variable LUPDATE PROJECT_IN GENERATE_PROJECT CATALOGUE WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" -DIN_FILE=${PROJECT_IN} -DOUT_FILE=${WORK}/project.json
                        -P "${GENERATE_PROJECT}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not write the lupdate project")
endif()
get_filename_component(name "${CATALOGUE}" NAME)
file(COPY "${CATALOGUE}" DESTINATION "${WORK}")
# lupdate's notes on the C++ it cannot follow are no news here; they are
# shown only when it fails.
execute_process(COMMAND "${LUPDATE}" -silent -project "${WORK}/project.json" -no-obsolete -ts "${WORK}/${name}"
                RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lupdate failed:\n${said}")
endif()

# The catalogue's lines without the locations, one text file each.
function(texts_of path out)
  file(STRINGS "${path}" lines)
  list(FILTER lines EXCLUDE REGEX "<location ")
  list(JOIN lines "\n" text)
  file(WRITE "${out}" "${text}\n")
endfunction()
texts_of("${CATALOGUE}" "${WORK}/committed.txt")
texts_of("${WORK}/${name}" "${WORK}/sources.txt")
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/committed.txt" "${WORK}/sources.txt"
                RESULT_VARIABLE differ)
if(differ)
  execute_process(COMMAND diff -u "${WORK}/committed.txt" "${WORK}/sources.txt")
  message(FATAL_ERROR "${CATALOGUE} does not hold the texts of the sources as they are: run the "
                      "update_translations target and commit the catalogue")
endif()
message(STATUS "${name}: every text of the sources, and no other")
