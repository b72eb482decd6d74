# cmake -DTOOL=<ocr-data> -DSOURCE=<project root> -DWORK=<scratch folder> -P check_build.cmake
# Builds the character data twice from the committed sheets and compares
# both runs with the files kept in data/.
set(names OCR_CharFilter.txt OCR_CharFilter_help.txt OCR_CharFilter_line.txt OCR_CharAttr.matrix
  OCR_SideFuncTypes.matrix OCR_CharComp_times.matrix OCR_CharComp_helvetica.matrix OCR_CharRules.txt
  OCR_NonStd_CharSet.txt OCR_FontConf.txt OCR_LineConf.txt)
set(failed)
foreach(run first second)
  file(REMOVE_RECURSE ${WORK}/${run})
  file(MAKE_DIRECTORY ${WORK}/${run})
  execute_process(COMMAND ${TOOL} build ${SOURCE}/data/sources/ocr/sheets ${SOURCE}/data/sources/ocr ${WORK}/${run}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "ocr-data build failed (${status})")
  endif()
  foreach(name ${names})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${run}/${name} ${SOURCE}/data/${name}
      RESULT_VARIABLE differs)
    if(differs)
      list(APPEND failed "${run} run: ${name}")
    endif()
  endforeach()
endforeach()
if(failed)
  string(REPLACE ";" "\n  " failed "${failed}")
  message(FATAL_ERROR "differs from data/:\n  ${failed}")
endif()
