# Run by `cmake --install`: writes velmora.desktop with the installed program's
# full path and installs it into <prefix>/share/applications.
get_filename_component(program "${CMAKE_INSTALL_PREFIX}/${VELMORA_INSTALL_BINDIR}/velmora" ABSOLUTE)
# Quoted as an Exec value wants it (the program's start-at-login entry does the
# same): " ` $ \ take a backslash, the string rule doubles every backslash, and
# % doubles itself.
string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${program}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
set(VELMORA_DESKTOP_EXEC "\"${quoted}\"")
configure_file("${VELMORA_DESKTOP_IN}" "${VELMORA_DESKTOP_OUT}" @ONLY)
file(INSTALL "${VELMORA_DESKTOP_OUT}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${VELMORA_INSTALL_DATADIR}/applications")
