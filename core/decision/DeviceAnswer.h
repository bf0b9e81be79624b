#pragma once

#include <QString>

// The device answer of a decision: open the door (permission 1) or refuse (2), with the card text and the
// name to show. Implemented by the panel form and by each device family of the console.
class DeviceAnswer {
public:
    virtual ~DeviceAnswer() = default;
    virtual void cihazagonder(int cihazno, int izin, const QString& kartno, const QString& isim) = 0;
};
