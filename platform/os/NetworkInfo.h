#pragma once
#include <QString>

// What the operation log records about the workstation. None of these ever
// fails: a missing source gives an empty text.
namespace NetworkInfo {

// Hardware addresses of the network adapters, each as 12 upper-case hexadecimal
// digits, joined by ";" in adapter-name order. Loopback and all-zero addresses
// are left out. `sysClassNet` is the kernel's adapter folder (tests pass another).
QString macAddresses(const QString &sysClassNet = QStringLiteral("/sys/class/net"));

// The workstation's name.
QString hostName();

// The first IPv4 address that is not loopback, as a.b.c.d; empty when there is none.
QString firstIPv4Address();

} // namespace NetworkInfo
