# Runs chmcmd on the project in WORK and fails on any warning: chmcmd only warns
# about a link to a page that does not exist, and such a help file would ship.
execute_process(COMMAND ${CHMCMD} zolt.hhp
  WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(STRIP "${out}${err}" said)
if(NOT rc EQUAL 0 OR said MATCHES "Warning|Error|exception")
  message(FATAL_ERROR "chmcmd failed (${rc}):\n${said}")
endif()
