#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The panel's command line: parameter 1 names the instance, parameters 2 to 11 are the device numbers it
// serves.
struct PanelArgs {
    bool named = false;
    QString instanceName;
    QList<int> devices; // in order; -3 is skipped
    bool help = false;  // --help or -h
    // An unknown option, no instance name, or a device list that is not a list of numbers: the program does
    // not run.
    QString error;

    // `parameters` excludes the program name.
    static PanelArgs parse(const QStringList& parameters);

    static QString usage();

    // "Veltrana Access Control Panel" or "Veltrana Access Control Panel [name]": the single-instance key.
    QString applicationTitle() const;
    // The window caption with the program's file version.
    QString caption(const QString& fileVersion) const;
    // " where cihazno in ("3","5")" or empty: appended to the reset and to the device list query.
    QString filterText() const;
};
