# cmake -DTOOL=<ocr-data> -DSOURCE=<project root> -DWORK=<scratch folder> -P check_build.cmake
# Builds the character data from the committed sheets and compares it with
# the files kept in data/. Those were made by another build of the tool, in
# another run, so a generator whose output drifts from run to run or with
# the build's optimisation fails here as well.
set(names OCR_CharFilter.txt OCR_CharFilter_help.txt OCR_CharFilter_line.txt OCR_CharAttr.matrix
  OCR_SideFuncTypes.matrix OCR_CharComp_times.matrix OCR_CharComp_helvetica.matrix OCR_CharRules.txt
  OCR_NonStd_CharSet.txt OCR_FontConf.txt OCR_LineConf.txt OCR_Rewrites.txt)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${TOOL} build ${SOURCE}/data/sources/ocr/sheets ${SOURCE}/data/sources/ocr ${WORK}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ocr-data build failed (${status})")
endif()
set(failed)
foreach(name ${names})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${name} ${SOURCE}/data/${name}
    RESULT_VARIABLE differs)
  if(differs)
    list(APPEND failed "${name}")
  endif()
endforeach()
if(failed)
  string(REPLACE ";" "\n  " failed "${failed}")
  message(FATAL_ERROR "differs from data/:\n  ${failed}")
endif()
