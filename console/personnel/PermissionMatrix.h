#pragma once

#include <QList>
#include <QString>

class TDatalar;

// What the group permission window does to the matrix kapi_yetkileri beyond editing its rows: the repair
// pass, the copy of one device's permissions to another and the two bulk buttons. Statements run through
// the data module's script runner; every value in them is a number read from the database or a dataset
// and written back from its integer. A failing statement throws DbError; the statements before it stay done.
namespace PermissionMatrix {

// ("1","4","12") from the ids; ("") when there are none.
QString idList(const QList<qint64>& ids);

// The repair pass of the groups navigator's Refresh: drops rows of missing groups and devices and duplicate
// rows, adds the missing (device, group) rows, then re-reads kapi_yetkitable. Running it twice changes
// nothing the second time.
void repair(TDatalar& d);

// Copies the permissions of the source device's row of the group onto the target device's row of the same
// group, then re-reads kapi_yetkitable. A source without a row for the group changes nothing.
void copyFromDevice(TDatalar& d, qint64 sourceDevice, qint64 targetDevice, qint64 group);

// "Tümüne izin ver": every device of the group allows passage at any time.
void allowAlways(TDatalar& d, qint64 group);
// "Tümünü yasakla": clears "any time" on every device of the group; the weekday plans decide again.
void clearAlways(TDatalar& d, qint64 group);

} // namespace PermissionMatrix
