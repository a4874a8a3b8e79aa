#pragma once
// The service's own SNMP agent: the system group and the private subtree that the console reads
// (up-time, error counter, status text, poll-list size) and writes (error counter reset, the
// command word). Answers go out at once, from inside the request event. Communities are compared
// and texts answered and stored as their UTF-8 bytes on the wire (platform/snmp/octets.h).

#include "service/core/context.h"

#include "common/agentmib.h"
#include "platform/snmp/message.h"

namespace tavrel::srv {

namespace oids {
using namespace tavrel::agentmib;
} // namespace oids

namespace snmpErr {
inline constexpr int tooBig = 1;
inline constexpr int noSuchName = 2;
inline constexpr int badValue = 3;
inline constexpr int readOnly = 4;
} // namespace snmpErr

// The request event: answers a Get, GetNext or Set in place and sends the reply to the sender. A
// request whose community does not match gets no reply at all.
void snmpAgent_Request(ServiceContext &ctx, snmp::Message &message);

// The handlers; each works in place on `message`. They return false when the community did not
// match (the request is then dropped).
bool SnmpGetRequest(ServiceContext &ctx, snmp::Message &message);
bool SnmpGetNextRequest(ServiceContext &ctx, snmp::Message &message);
bool SnmpSetRequest(ServiceContext &ctx, snmp::Message &message);

// Writes "SysContact", "SysName" or "SysLocation" of the agent row; any other column is ignored.
void SnmpDbUpdate(ServiceContext &ctx, const QString &column, const QString &value);

// "Tavrel, ver <Version>  (Dev/Inst=1001/101)".
QString systemDescription(const QString &version);

} // namespace tavrel::srv
