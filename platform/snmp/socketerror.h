#pragma once
// Socket errors as the programs report them: the Windows Sockets numbers, which the status texts
// and event-log entries of the service are keyed on (10048 address in use, 10049 address not
// valid, ...). Every system error of a socket call (errno) is mapped here and nowhere else.

#include <QString>

namespace tavrel::snmp {

namespace SocketError {
enum : int {
    None = 0,
    AccessDenied = 10013,        // a port below 1024 without the right to bind it
    InvalidArgument = 10022,     // a message that cannot be encoded; any error not named here
    DestinationRequired = 10039, // no remote host or trap destination to send to
    MessageTooBig = 10040,
    AddressFamily = 10047, // an address of a family the socket does not support
    AddressInUse = 10048,
    AddressNotValid = 10049, // not an address, or not one of this machine
    NetworkDown = 10050,
    NetworkUnreachable = 10051,
    ConnectionReset = 10054, // ICMP port unreachable came back for a datagram sent
    NoBuffers = 10055,
    NotConnected = 10057, // the endpoint is not open
    TimedOut = 10060,
    HostNotFound = 11001, // a remote host name that does not resolve
};
}

// The number for the system error `errnum` (errno) of a socket call.
int socketErrorNumber(int errnum);
// A short description of a number of the list above.
QString socketErrorText(int number);

} // namespace tavrel::snmp
