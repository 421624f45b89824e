# A text file of the source compiled into a program as a character array,
# so that a text that has a life of its own (a usage, which the manual pages
# are made from too) is kept as plain text, not as C++ string literals:
#   pellarin_embed_text(TARGET FILE SYMBOL)
# defines   const char SYMBOL[]   in TARGET, FILE's text less the lines at
# its top that begin with # (a note to whoever edits it).  The array is
# made at build time, whenever FILE changes.
#
# Run as a script (cmake -DIN=... -DOUT=... -DSYMBOL=... -P this file), it
# writes the array's source.

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${IN}" text)
  string(REGEX REPLACE "^(#[^\n]*\n)+" "" text "${text}")
  # A raw string literal holds the text as it is; only its own end could
  # not stand in it.
  set(end "pellarin_text")
  string(FIND "${text}" ")${end}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${IN} holds )${end}\", which ends the string the build makes of it")
  endif()
  file(WRITE "${OUT}.new"
       "// Made by the build from ${IN} (cmake/embedded_text.cmake): edit that file.\n"
       "extern const char ${SYMBOL}[];\n"
       "const char ${SYMBOL}[] = R\"${end}(${text})${end}\";\n")
  file(RENAME "${OUT}.new" "${OUT}")
  return()
endif()

function(pellarin_embed_text target file symbol)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DSYMBOL=${symbol} -P ${PROJECT_SOURCE_DIR}/cmake/embedded_text.cmake
    DEPENDS ${file} ${PROJECT_SOURCE_DIR}/cmake/embedded_text.cmake
    COMMENT "Compiling in ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
