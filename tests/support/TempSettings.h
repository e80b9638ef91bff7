#pragma once
// A temporary per-user configuration folder for one test: the settings
// folder of the program becomes <temp>/Quillomar/Lumora/, never the real one.

#include <QString>
#include <QTemporaryDir>

class TTempSettings {
public:
    TTempSettings();
    ~TTempSettings();
    TTempSettings(const TTempSettings&) = delete;
    TTempSettings& operator=(const TTempSettings&) = delete;

    // The configuration root (what XDG_CONFIG_HOME points at).
    QString Root() const { return fDir.path(); }
    // The program's settings folder, with a trailing separator.
    QString SettingsFolder() const;
    QString SettingsFile() const { return SettingsFolder() + QStringLiteral("Settings.xml"); }
    // Writes Settings.xml (creating the folders).
    void WriteSettings(const QByteArray& Content) const;
    QByteArray ReadSettings() const;

private:
    QTemporaryDir fDir;
    QByteArray fOldConfigHome;
    bool fHadConfigHome;
};
