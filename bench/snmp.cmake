# The SNMP codec per message.
tavrel_benchmark(bench_snmp_codec SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_snmp_codec.cpp
                 DEPS tavrel_platform_snmp)
# The agent of the real TavrelSrv against snmpd: GET rate and the server's CPU per GET.
tavrel_bench_program(bench_snmp_agent SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_snmp_agent.cpp
                     DEPS tavrel_platform_snmp tavrel_common_db tavrel_platform_eventlog)
