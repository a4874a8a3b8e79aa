# The trap relay of the real TavrelSrv against snmptrapd logging the same stream to a file.
tavrel_bench_program(bench_relay SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_relay.cpp
                     DEPS tavrel_platform_snmp tavrel_common_db tavrel_platform_eventlog)
