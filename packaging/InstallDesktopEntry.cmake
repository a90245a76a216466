# Writes the desktop entry at install time, with the program's full installed path on its Exec
# line. Run from the install script, where CMAKE_INSTALL_PREFIX is the prefix being installed to.

if(IS_ABSOLUTE "${CUBISCOPE_BINDIR}")
  set(program "${CUBISCOPE_BINDIR}/cubiscope")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${CUBISCOPE_BINDIR}/cubiscope")
endif()
if(program MATCHES "[\n\r\t]")
  message(FATAL_ERROR "A desktop entry cannot name a program whose path holds a line break or tab: ${program}")
endif()

# A plain path stands as it is. Any other is quoted: inside the quotes ", `, $ and \ take a
# backslash, and then the entry's own string escapes double every backslash.
set(exec "${program}")
if(NOT exec MATCHES "^[A-Za-z0-9_./+-]+$")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
  string(REPLACE "\\" "\\\\" exec "${exec}")
endif()
# A lone % would start a field code.
string(REPLACE "%" "%%" CUBISCOPE_DESKTOP_EXEC "${exec}")

configure_file("${CUBISCOPE_DESKTOP_TEMPLATE}" "${CUBISCOPE_DESKTOP_STAGING}" @ONLY)
if(IS_ABSOLUTE "${CUBISCOPE_APPLICATIONS_DIR}")
  set(destination "${CUBISCOPE_APPLICATIONS_DIR}")
else()
  set(destination "${CMAKE_INSTALL_PREFIX}/${CUBISCOPE_APPLICATIONS_DIR}")
endif()
file(INSTALL "${CUBISCOPE_DESKTOP_STAGING}" DESTINATION "${destination}")
