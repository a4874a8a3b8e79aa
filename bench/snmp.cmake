# The SNMP codec per message, and the GET rate of an agent on our endpoint against snmpd.
tavrel_benchmark(bench_snmp_codec SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_snmp_codec.cpp
                 DEPS tavrel_platform_snmp)
tavrel_benchmark(bench_snmp_agent SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_snmp_agent.cpp
                 DEPS tavrel_platform_snmp)
