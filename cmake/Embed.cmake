# Turns a file into a C++ source holding its bytes, so pictures and the window
# description travel inside the executable without any tool but CMake.
#
# ulmek_embed(<output.cpp> <symbol> <input>) declares, in the generated file,
#   extern const unsigned char <symbol>[]; extern const std::size_t <symbol>_size;
# inside namespace embedded.
function(ulmek_embed output symbol input)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P "${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake"
    DEPENDS "${input}" "${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake"
    COMMENT "Embedding ${input}"
    VERBATIM)
endfunction()
