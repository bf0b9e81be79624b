#pragma once

// Registers the device families this console drives (EGS and MW buses) with DeviceFamilies.
void registerDeviceFamilies();
