#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The panel's command line: parameter 1 names the instance, parameters 2 to 11 are the device numbers it
// serves.
struct PanelArgs {
    bool named = false;
    QString instanceName;
    QList<int> devices; // in order; garbage and -3 are skipped
    bool help = false;  // --help or -h
    QString error;      // an unknown option, or no instance name: the program does not run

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
