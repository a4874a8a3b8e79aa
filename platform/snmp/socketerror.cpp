#include "platform/snmp/socketerror.h"

namespace tavrel::snmp {

int socketErrorNumber(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::AddressInUseError:
        return SocketError::AddressInUse;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return SocketError::AddressNotValid;
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::RemoteHostClosedError:
        return SocketError::ConnectionReset;
    case QAbstractSocket::SocketAccessError:
        return SocketError::AccessDenied;
    case QAbstractSocket::DatagramTooLargeError:
        return SocketError::MessageTooBig;
    case QAbstractSocket::NetworkError:
        return SocketError::NetworkUnreachable;
    case QAbstractSocket::SocketResourceError:
        return SocketError::NoBuffers;
    case QAbstractSocket::SocketTimeoutError:
        return SocketError::TimedOut;
    case QAbstractSocket::HostNotFoundError:
        return SocketError::HostNotFound;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return SocketError::AddressFamily;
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
    default:
        return QStringLiteral("Socket error %1").arg(number);
    }
}

} // namespace tavrel::snmp
