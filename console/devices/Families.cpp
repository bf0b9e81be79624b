#include "console/devices/Families.h"

#include "console/devices/EgsFamily.h"
#include "console/devices/MwFamily.h"
#include "console/devices/ZkFamily.h"

void registerDeviceFamilies() {
    // A family needs the data module; without it the console serves no device (placeholder).
    DeviceFamilies::add(DeviceFamily::Zk, [](const DeviceFamilyContext& c) -> std::unique_ptr<DeviceFamily> {
        if (!c.dataModule) return nullptr;
        return std::make_unique<ZkFamily>(c);
    });
    DeviceFamilies::add(DeviceFamily::Egs, [](const DeviceFamilyContext& c) -> std::unique_ptr<DeviceFamily> {
        if (!c.dataModule) return nullptr;
        return std::make_unique<EgsFamily>(c);
    });
    DeviceFamilies::add(DeviceFamily::Mw, [](const DeviceFamilyContext& c) -> std::unique_ptr<DeviceFamily> {
        if (!c.dataModule) return nullptr;
        return std::make_unique<MwFamily>(c);
    });
}
