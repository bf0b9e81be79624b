#pragma once

// Registers the device families this console drives (ZK terminals, EGS and MW buses) with DeviceFamilies.
void registerDeviceFamilies();
