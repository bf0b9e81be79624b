#pragma once

// The terminal library's version rule. A version text has four numbers separated by ".".

#include <QString>

namespace zk {

// Version this binding reports through ReadLibraryVersion.
inline constexpr char BindingVersion[] = "6.0.3.3";
// From this version number on, programs handle OnAttTransactionEx instead of OnAttTransaction.
inline constexpr qint64 ExtendedEventsVersion = 100663296; // 6.0.0.0
// Oldest version the panel accepts.
inline constexpr char MinimumPanelVersion[] = "6.0.3.3";

// a*2^24 + b*2^16 + c*2^8 + d; a field that is not a number, or is missing, counts as 0.
qint64 versionNumber(const QString& text);
// a*10^9 + b*10^6 + c*10^3 + d, with the same field rule.
qint64 versionOrder(const QString& text);
// True when a library of this version number raises OnAttTransactionEx.
bool usesExtendedEvents(qint64 number);
// True when the version text is MinimumPanelVersion or newer (compared by versionOrder).
bool meetsPanelMinimum(const QString& text);

// Version the binding reports: BindingVersion, unless the environment variable
// VELTRANA_ZK_LIBRARY_VERSION names another one (to exercise the old-library paths).
QString bindingVersion();

} // namespace zk
