#pragma once

class QLabel;

// The strip under a LAN device's header that says why it shows no fresh
// data (the main device is away, it has no open session); hidden until the
// screen sets its text. The waiter home and a kitchen display over the
// network show the same one.
QLabel* newWaiterBanner();
