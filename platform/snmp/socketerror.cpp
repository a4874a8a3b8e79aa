/*
 * Turns a system errno into one of the Windows Sockets numbers, and such a number into a short
 * English text. The two steps are separate: the first folds many system errors into fewer numbers,
 * so the errno cannot be recovered from its result, and the second works from the number alone.
 * Neither keeps any state.
 */
#include "platform/snmp/socketerror.h"

#include <cerrno>

namespace tavrel::snmp {

// Meant for a call that has failed: 0 is not caught here and would come out as InvalidArgument,
// not None.
int socketErrorNumber(int errnum)
{
    switch (errnum) {
    case EADDRINUSE:
        return SocketError::AddressInUse;
    case EADDRNOTAVAIL:
        return SocketError::AddressNotValid;
    case ECONNREFUSED: // ICMP port unreachable, given back at the next call
    case ECONNRESET:
        return SocketError::ConnectionReset;
    case EACCES: // a port below 1024; a broadcast refused
    case EPERM:  // a send that a packet filter refuses
        return SocketError::AccessDenied;
    case EMSGSIZE:
        return SocketError::MessageTooBig;
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT:
        return SocketError::AddressFamily;
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return SocketError::NetworkUnreachable;
    // Running out of descriptors (EMFILE, ENFILE) shares 10055 with a shortage of memory or
    // buffers.
    case ENOBUFS:
    case ENOMEM:
    case EMFILE:
    case ENFILE:
        return SocketError::NoBuffers;
    case ETIMEDOUT:
        return SocketError::TimedOut;
    // Also takes errors such as EINTR or EAGAIN, so a caller that wants to retry must look at
    // errno itself.
    default:
        return SocketError::InvalidArgument;
    }
}

QString socketErrorText(int number)
{
    switch (number) {
    case SocketError::None:
        return QString();
    case SocketError::AccessDenied:
        return QStringLiteral("Permission denied");
    case SocketError::InvalidArgument:
        return QStringLiteral("Invalid argument");
    case SocketError::DestinationRequired:
        return QStringLiteral("Destination address required");
    case SocketError::MessageTooBig:
        return QStringLiteral("Message too long");
    case SocketError::AddressFamily:
        return QStringLiteral("Address family not supported");
    case SocketError::AddressInUse:
        return QStringLiteral("Address already in use");
    case SocketError::AddressNotValid:
        return QStringLiteral("Cannot assign requested address");
    case SocketError::NetworkDown:
        return QStringLiteral("Network is down");
    case SocketError::NetworkUnreachable:
        return QStringLiteral("Network is unreachable");
    case SocketError::ConnectionReset:
        return QStringLiteral("Connection reset by peer");
    case SocketError::NoBuffers:
        return QStringLiteral("No buffer space available");
    case SocketError::NotConnected:
        return QStringLiteral("Socket is not connected");
    case SocketError::TimedOut:
        return QStringLiteral("Connection timed out");
    case SocketError::HostNotFound:
        return QStringLiteral("Host not found");
    // Keeps an unlisted number visible: 10061 gives "Socket error 10061".
    default:
        return QStringLiteral("Socket error %1").arg(number);
    }
}

} // namespace tavrel::snmp
