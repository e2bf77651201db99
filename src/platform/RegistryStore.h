#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

namespace platform {

enum class RegistryHive { CurrentUser, LocalMachine };

// The registry values the updater reads and writes (Internet Settings, Run
// keys, the service key). A value is either an integer (REG_DWORD) or a text
// (REG_SZ). Key paths use backslashes, as on Windows, and compare without
// regard to case.
class RegistryStore {
public:
    virtual ~RegistryStore() = default;

    virtual bool keyExists(RegistryHive hive, const QString& key) const = 0;
    virtual QStringList subkeys(RegistryHive hive, const QString& key) const = 0;
    // An integer value is returned as qint64, a text as QString.
    virtual std::optional<QVariant> value(RegistryHive hive, const QString& key,
                                          const QString& name) const = 0;
    // Creates the key when needed; false when the store cannot be written.
    virtual bool setValue(RegistryHive hive, const QString& key, const QString& name,
                          const QVariant& value) = 0;
    virtual bool deleteValue(RegistryHive hive, const QString& key, const QString& name) = 0;
    // Deletes the key with everything under it.
    virtual bool deleteKey(RegistryHive hive, const QString& key) = 0;
};

// The store of this system. On Linux each hive is a file: the current user's
// under the user's configuration folder, the machine's under /etc/velt; the
// environment variable VELT_REGISTRO names another folder for both.
std::unique_ptr<RegistryStore> createSystemRegistry();

// A file-backed store over the two given files (also used by tests).
std::unique_ptr<RegistryStore> createFileRegistry(const QString& currentUserFile,
                                                  const QString& localMachineFile);

} // namespace platform
