#pragma once
// The trap relay: what reaches the trap receiver `snmpTrapSrv`. Only SNMPv1 traps with the
// relay's community pass. Traps of the Windows event-log translators (enterprise
// 1.3.6.1.4.1.311.1.13.1.<coded source>) become the service's own `winEvent` trap, when their
// event type is switched on, and a line of "LogFiles-WinEvent.txt"; every other trap is re-sent
// as it came, with the service's time-stamp and its first nine variables. Both leave through the
// agent endpoint to the one trap receiver.

#include "service/core/context.h"

#include "platform/snmp/message.h"

#include <QObject>
#include <QStringList>

#include <array>
#include <optional>

namespace tavrel::srv {

inline constexpr char WinEventLogName[] = "LogFiles-WinEvent.txt";
inline constexpr char TrapDumpInName[] = "Event_SnmpTrap-In.txt";
inline constexpr char TrapDumpOutName[] = "Event_SnmpTrap-Out.txt";

// The translators' enterprise prefix, and the OIDs of their three variables.
inline constexpr char WinEventEnterprisePrefix[] = "1.3.6.1.4.1.311.1.13.1.";
namespace translatorOids {
inline constexpr char description[] = "1.3.6.1.4.1.311.1.13.1.9999.1.0";
inline constexpr char computer[] = "1.3.6.1.4.1.311.1.13.1.9999.3.0";
inline constexpr char eventType[] = "1.3.6.1.4.1.311.1.13.1.9999.4.0";
} // namespace translatorOids

namespace winEventOids {
inline constexpr char winEventType[] = "1.3.6.1.4.1.87311.1.12.1.4.1.0";
inline constexpr char winEventSource[] = "1.3.6.1.4.1.87311.1.12.1.4.2.0";
inline constexpr char winEventComputer[] = "1.3.6.1.4.1.87311.1.12.1.4.3.0";
inline constexpr char winEventDescription[] = "1.3.6.1.4.1.87311.1.12.1.4.4.0";
} // namespace winEventOids

inline constexpr qint32 WinEventSpecificTrap = 4;

// The nine variable slots the relay fills for one trap; slot n is index n - 1. A slot whose OID
// is empty is not used.
using RelaySlots = std::array<snmp::VarBind, 9>;

// The handler of the trap receiver's Trap event.
void snmpTrapSrv_Trap(ServiceContext &ctx, const snmp::Message &message);

// Hands every message that reaches the trap receiver to snmpTrapSrv_Trap, whatever its kind, so
// that the In dump shows the dropped ones too.
void connectTrapReceiver(ServiceContext &ctx, snmp::Manager &receiver, QObject *context);

// Sends the `winEvent` trap from slots 1 to 4 with `agentAddress` and appends its row to
// "LogFiles-WinEvent.txt" and its Backup copy. The slots' values are texts: the trap carries
// them as their UTF-8 bytes, the log as they are. Errors are reported as "SendSnmpTrapWinEvent".
void SendSnmpTrapWinEvent(ServiceContext &ctx, const RelaySlots &vars, const QString &agentAddress);

// Re-sends a foreign trap with the filled slots, their values as they came. Generic and specific
// are held as 32-bit values, as SNMP carries them. Errors are reported as "SendSnmpTrapNoWinEvent".
void SendSnmpTrapNoWinEvent(ServiceContext &ctx, const RelaySlots &vars, const QString &enterprise,
                            qint32 generic, qint32 specific, const QString &agentAddress);

// The event source coded in a translator's enterprise after the prefix: a length (skipped) and
// then one character code (0-255) per number. Throws an Error (13 a part that is no number, 5 a
// code outside 0-255) when the text cannot be decoded.
QString decodeWinEventSource(QStringView coded);

// The event type of a translator's type code ("1", "2", "4", "8", "16") when its switch is on:
// winEventType 1 to 5; nothing for any other code or a switch that is off.
std::optional<int> relayedWinEventType(const QString &code, const EventFilterSettingsRec &filter);

// The log text of a winEventType 1 to 5: "Error" ... "Failure Audit"; empty for anything else.
QString winEventTypeText(int type);

// The lines of one trap dump in "Debug". The community is never written: it shows as
// "********", followed by a note when it is not the relay's own. OCTET STRING values show as
// texts (octets.h).
QStringList trapDumpLines(const snmp::Message &message, const QString &relayCommunity);

} // namespace tavrel::srv
