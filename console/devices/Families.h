#pragma once

#include "console/devices/DeviceFamily.h"

#include <memory>

// The family of a cihazmodel this console drives (ZK terminals, EGS and MW buses); null for any other
// model: no device window exists, "Kapı Ayarları" does nothing and no device is served.
std::unique_ptr<DeviceFamily> createDeviceFamily(int model, const DeviceFamilyContext& context);
