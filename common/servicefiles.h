#pragma once
// The text files the service writes into the program folder and its console shows: the poll
// list, the two logs of poll errors and the three alarm logs. TAB-separated cells, CR LF line
// ends, UTF-8; the first cell of every log line is the time of writing, "YYYY-MM-DD HH:MM:SS".

namespace tavrel::files {

inline constexpr char PollList[] = "PollList.txt";
inline constexpr char SnmpErr[] = "SnmpErr.txt";
inline constexpr char FileSysErr[] = "FileSysErr.txt";
inline constexpr char LogFilesSnmp[] = "LogFiles-Snmp.txt";
inline constexpr char LogFilesFileSys[] = "LogFiles-FileSys.txt";
inline constexpr char LogFilesWinEvent[] = "LogFiles-WinEvent.txt";

} // namespace tavrel::files
