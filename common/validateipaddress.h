#pragma once
// The console's check of an address typed into an address box (agent and trap-server bind
// addresses, the node addresses of the file tests): a dotted IPv4 address, or a host name.
//
//   - empty: invalid;
//   - a first character of code 64 or more ("@", a letter, ...): a host name, valid unchecked;
//   - else digits and "." only, exactly three dots, the first three parts 1 to 3 digits, a
//     fourth part of at least one digit (longer is allowed: "1.2.3.0004"), each part at most 255.
//
// This is looser than a strict dotted quad (leading zeros, a long last part) on purpose: it is
// the rule the operators' stored addresses were accepted by.

#include <QStringView>

namespace tavrel {

// Sets `invalid` to true when `address` fails the check, else to false.
void ValidateIpAddress(QStringView address, bool &invalid);

} // namespace tavrel
