# Renames the `main` entry point of a disassembled SPIR-V module (FILE) to ENTRY, in place.
file(READ ${FILE} text)
string(REGEX REPLACE "(OpEntryPoint [A-Za-z]+ %[A-Za-z0-9_]+ )\"main\"" "\\1\"${ENTRY}\"" renamed "${text}")
if(renamed STREQUAL text)
  message(FATAL_ERROR "${FILE} has no entry point named main")
endif()
file(WRITE ${FILE} "${renamed}")
