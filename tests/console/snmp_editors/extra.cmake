# The end-to-end test of the SNMP test editors runs the real service program.
if(TARGET tst_snmpeditors_interop AND TARGET TavrelSrv)
  add_dependencies(tst_snmpeditors_interop TavrelSrv)
endif()
