# Prints the stripped size of the program that holds the embedded files and the engine's backends, the size of
# a bare C++ program, and the difference and ratio between them.
# Run as: cmake -DPROBE=<program> -DBASELINE=<program> -DSTRIP=<strip> -DWORK=<folder> -P assets_size.cmake
# WHAT names the probe in the report.
if(NOT DEFINED WHAT)
    set(WHAT "embedded files + backends")
endif()
file(MAKE_DIRECTORY "${WORK}")
foreach(name PROBE BASELINE)
    get_filename_component(base "${${name}}" NAME)
    file(COPY_FILE "${${name}}" "${WORK}/${base}")
    execute_process(COMMAND "${STRIP}" --strip-all "${WORK}/${base}" COMMAND_ERROR_IS_FATAL ANY)
    file(SIZE "${WORK}/${base}" ${name}_size)
endforeach()
math(EXPR added "${PROBE_size} - ${BASELINE_size}")
math(EXPR ratio_tenths "${PROBE_size} * 10 / ${BASELINE_size}")
math(EXPR ratio_whole "${ratio_tenths} / 10")
math(EXPR ratio_fraction "${ratio_tenths} % 10")
math(EXPR limit "3 * 1024 * 1024")
math(EXPR share_percent "${PROBE_size} * 100 / ${limit}")
message("${WHAT}, stripped: ${PROBE_size} bytes")
message("bare C++ program, stripped:          ${BASELINE_size} bytes")
message("added over the bare program:         ${added} bytes (${ratio_whole}.${ratio_fraction}x the bare program)")
message("share of the 3 MiB program budget:   ${share_percent} %")
