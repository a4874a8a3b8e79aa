#pragma once
// Opening and closing the three SNMP endpoints of the service, with the Status column of the
// agent and trap-receiver rows kept up to date for the console.

#include "service/core/context.h"

namespace tavrel::srv {

inline constexpr char NotStarted[] = "Not Started";

// "snmpManager", "snmpAgent" or "snmpTrapSrv"; any other name does nothing. Failures are
// reported here; the caller goes on with the next endpoint.
void ServiceOpen(ServiceContext &ctx, const QString &controlName);
void ServiceClose(ServiceContext &ctx, const QString &controlName);

// What the endpoints' open could not do while another program held the database: write their
// Status rows, read the relay's event filter (the shipped filter serves meanwhile). The settings
// re-read calls it; an Error when it fails again, and it tries again at the next re-read.
void catchUpEndpointRows(ServiceContext &ctx);

// "<date in the date format> HH:MM:SS" of now.
QString startedTime(ServiceContext &ctx);

} // namespace tavrel::srv
