/*
 * Points XDG_CONFIG_HOME at a private temporary folder for the object's lifetime, so settings are
 * written and read under it, then restores the old value or unsets the variable on destruction;
 * QStandardPaths test mode is switched off so the variable decides the paths.
 */
#include "TempSettings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

// The initialisers capture the old value and whether it was set before the body replaces it.
TTempSettings::TTempSettings()
    : fOldConfigHome(qgetenv("XDG_CONFIG_HOME")),
      fHadConfigHome(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", fDir.path().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(false);
}

TTempSettings::~TTempSettings() {
    if (fHadConfigHome)
        qputenv("XDG_CONFIG_HOME", fOldConfigHome);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

QString TTempSettings::SettingsFolder() const {
    return fDir.path() + QStringLiteral("/Quillomar/Lumora/");
}

void TTempSettings::WriteSettings(const QByteArray& Content) const {
    QDir().mkpath(SettingsFolder());
    QFile File(SettingsFile());
    if (File.open(QIODevice::WriteOnly | QIODevice::Truncate))
        File.write(Content);
}

QByteArray TTempSettings::ReadSettings() const {
    QFile File(SettingsFile());
    // A missing or unreadable file gives an empty array.
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}
