#pragma once

// The cloud's device-configuration calls. The cloud answers none yet, so the
// service holds nothing, not even the shared client; it has its registry
// entry so that the calls can land here without changing the wiring.
class ConfigApiServices {};
