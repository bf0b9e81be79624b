/*
 * Picks the device family object for a cihazmodel value: ZK, EGS or MW, and nullptr for any other
 * model.
 */
#include "console/devices/Families.h"

#include "console/devices/EgsFamily.h"
#include "console/devices/MwFamily.h"
#include "console/devices/ZkFamily.h"

std::unique_ptr<DeviceFamily> createDeviceFamily(int model, const DeviceFamilyContext& context) {
    switch (model) {
    case DeviceFamily::Zk:
        return std::make_unique<ZkFamily>(context);
    case DeviceFamily::Egs:
        return std::make_unique<EgsFamily>(context);
    case DeviceFamily::Mw:
        return std::make_unique<MwFamily>(context);
    default:
        return nullptr;
    }
}
