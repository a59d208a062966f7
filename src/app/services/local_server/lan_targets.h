#pragma once

#include <QHostAddress>
#include <QStringList>

// The one check every outbound LAN request passes. Test programs restrict it
// to loopback, so a request meant for a real network fails at once and is
// recorded for the test to see.
namespace LanTargets {
void restrictToLoopback(bool on);
// Whether a request may go to the address; a refusal is recorded.
bool allows(const QString& address);
QStringList refused();
void clearRefused();
}  // namespace LanTargets
