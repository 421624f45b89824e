# A program's manual page, made at build time from the usage text that its
# --help is compiled from (cmake/embedded_text.cmake), by
# scripts/make-manual-page, which runs no program: a cross build makes the
# pages of programs it cannot run.  Into <build>/man/ whenever the program
# NAME is built, and installed into <prefix>/share/man/man1 with the
# program's install component (OPTIONAL: as the program's install is):
#   pellarin_manual_page(NAME SUMMARY "..." USAGE FILE COMPONENT C [OPTIONAL]
#                        [RUN_WORDS WORDS] [ABOUT FILE] [SEE_ALSO NAME...])
include_guard(GLOBAL)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(pellarin_manual_page name)
  cmake_parse_arguments(PARSE_ARGV 1 page "OPTIONAL" "SUMMARY;USAGE;COMPONENT;RUN_WORDS;ABOUT" "SEE_ALSO")
  set(out ${PROJECT_BINARY_DIR}/man/${name}.1)
  set(maker ${PROJECT_SOURCE_DIR}/scripts/make-manual-page)
  set(arguments --name ${name} --summary ${page_SUMMARY} --version ${PELLARIN_VERSION} --usage ${page_USAGE})
  set(inputs ${page_USAGE})
  if(page_RUN_WORDS)
    list(APPEND arguments --run-words=${page_RUN_WORDS})
  endif()
  if(page_ABOUT)
    list(APPEND arguments --about ${page_ABOUT})
    list(APPEND inputs ${page_ABOUT})
  endif()
  if(page_SEE_ALSO)
    list(APPEND arguments --see-also ${page_SEE_ALSO})
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${Python3_EXECUTABLE} ${maker} ${arguments} --output ${out}
    DEPENDS ${inputs} ${maker}
    COMMENT "Making the manual page ${name}(1)"
    VERBATIM)
  add_custom_target(${name}-manual-page DEPENDS ${out})
  add_dependencies(${name} ${name}-manual-page)
  set(optional "")
  if(page_OPTIONAL)
    set(optional OPTIONAL)
  endif()
  install(FILES ${out} DESTINATION share/man/man1 COMPONENT ${page_COMPONENT} ${optional})
endfunction()
