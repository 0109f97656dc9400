# Generates the phone bundles the assetgen suite reads, once per test run:
#   cmake -DASSETGEN=<program> -DOUT=<folder> -P makebundles.cmake
file(REMOVE_RECURSE ${OUT})
foreach(name first second scratch)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                ${ASSETGEN} --out ${OUT}/${name} --device phone
        RESULT_VARIABLE status
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "assetgen failed for ${name} (${status}):\n${output}")
    endif()
endforeach()
