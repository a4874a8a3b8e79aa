#pragma once
// The objects of TavrelSrv's SNMP agent, shared by the agent and the console that reads it: the
// system group and the private subtree (error counter, status text, poll-list size, command
// word). The OIDs are given without the instance; the scalars answer with ".0" appended.

namespace tavrel::agentmib {

inline constexpr char srvMib[] = "1.3.6.1.4.1.87311.1.12";
inline constexpr char sysDescr[] = "1.3.6.1.2.1.1.1";
inline constexpr char sysObjectID[] = "1.3.6.1.2.1.1.2";
inline constexpr char sysUpTime[] = "1.3.6.1.2.1.1.3";
inline constexpr char sysContact[] = "1.3.6.1.2.1.1.4";
inline constexpr char sysName[] = "1.3.6.1.2.1.1.5";
inline constexpr char sysLocation[] = "1.3.6.1.2.1.1.6";
inline constexpr char sysServices[] = "1.3.6.1.2.1.1.7";
inline constexpr char srvErrorCount[] = "1.3.6.1.4.1.87311.1.12.1.1.1";
inline constexpr char srvStatusText[] = "1.3.6.1.4.1.87311.1.12.1.1.2";
inline constexpr char pollListEntries[] = "1.3.6.1.4.1.87311.1.12.1.2.1";
inline constexpr char srvCommand[] = "1.3.6.1.4.1.87311.1.12.1.2.3";

// The command words of srvCommand.
inline constexpr int CommandSettingsChanged = 1;
inline constexpr int CommandHardRebuild = 2;
inline constexpr int CommandSoftRebuild = 3;

} // namespace tavrel::agentmib
