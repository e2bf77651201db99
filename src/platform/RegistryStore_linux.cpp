/*
 * Implements RegistryStore over two INI files, one per hive, each read and written through
 * QSettings. Every call opens a fresh QSettings on the hive's file and turns the key into a group
 * path with groupOf. Writes end with sync, whose status becomes the call's result. value strips
 * the type prefix that setValue adds, so an integer comes back as qint64 and a text as QString.
 */
#include "platform/RegistryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace platform {
namespace {

// Each hive is an INI file read through QSettings: a registry key is a group
// path ("/" for "\"), lower-cased so that lookups ignore case, and each value
// keeps its type as a prefix ("dword:" or "sz:").
class FileRegistryStore : public RegistryStore {
public:
    FileRegistryStore(QString currentUserFile, QString localMachineFile)
        : m_currentUserFile(std::move(currentUserFile))
        , m_localMachineFile(std::move(localMachineFile)) {}

    // A key exists when its last segment is a child group of its parent. For example,
    // "Software\Velt" becomes "software/velt" with cut 8, so "velt" is looked for under
    // "software". A top-level key has cut -1 and is looked for at the root.
    bool keyExists(RegistryHive hive, const QString& key) const override {
        auto settings = open(hive);
        const QString group = groupOf(key);
        const int cut = group.lastIndexOf(QLatin1Char('/'));
        if (cut >= 0)
            settings->beginGroup(group.left(cut));
        return settings->childGroups().contains(group.mid(cut + 1));
    }

    QStringList subkeys(RegistryHive hive, const QString& key) const override {
        auto settings = open(hive);
        settings->beginGroup(groupOf(key));
        // Names come back as the file holds them; this class writes them lower-cased.
        return settings->childGroups();
    }

    std::optional<QVariant> value(RegistryHive hive, const QString& key,
                                  const QString& name) const override {
        auto settings = open(hive);
        const QVariant stored = settings->value(entryOf(key, name));
        // A missing entry gives an invalid QVariant, which keeps it apart from a stored empty
        // text.
        if (!stored.isValid())
            return std::nullopt;
        const QString text = stored.toString();
        // For example, "dword:1" gives qint64 1, and digits that do not parse give 0. A text with
        // neither prefix comes back unchanged.
        if (text.startsWith(QLatin1String("dword:")))
            return QVariant(text.mid(6).toLongLong());
        if (text.startsWith(QLatin1String("sz:")))
            return QVariant(text.mid(3));
        return QVariant(text);
    }

    bool setValue(RegistryHive hive, const QString& key, const QString& name,
                  const QVariant& value) override {
        auto settings = open(hive);
        // Only Int, LongLong and UInt count as integers; every other type, bool included, is
        // stored as text through toString.
        const bool isInteger = value.typeId() == QMetaType::Int ||
                               value.typeId() == QMetaType::LongLong ||
                               value.typeId() == QMetaType::UInt;
        const QString prefix = isInteger ? QStringLiteral("dword:") : QStringLiteral("sz:");
        settings->setValue(entryOf(key, name), QString(prefix + value.toString()));
        return sync(*settings);
    }

    bool deleteValue(RegistryHive hive, const QString& key, const QString& name) override {
        auto settings = open(hive);
        const QString entry = entryOf(key, name);
        // A value that is not there counts as a failure, so a second delete of the same value
        // returns false.
        if (!settings->contains(entry))
            return false;
        settings->remove(entry);
        return sync(*settings);
    }

    bool deleteKey(RegistryHive hive, const QString& key) override {
        // The same rule for keys: a missing key gives false and the file is left unwritten.
        if (!keyExists(hive, key))
            return false;
        auto settings = open(hive);
        settings->remove(groupOf(key));
        return sync(*settings);
    }

private:
    // Each call gets its own QSettings on the hive's file, released when the call returns.
    std::unique_ptr<QSettings> open(RegistryHive hive) const {
        const QString& file =
            hive == RegistryHive::CurrentUser ? m_currentUserFile : m_localMachineFile;
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    }

    static bool sync(QSettings& settings) {
        // sync writes pending changes out; status then reports a failure such as a file that
        // cannot be written.
        settings.sync();
        return settings.status() == QSettings::NoError;
    }

    // For example, "\Software\Velt\" becomes "software/velt". Stripping leading and trailing
    // separators keeps empty group names out of the path.
    static QString groupOf(const QString& key) {
        QString group = key.toLower();
        group.replace(QLatin1Char('\\'), QLatin1Char('/'));
        while (group.startsWith(QLatin1Char('/')))
            group.remove(0, 1);
        while (group.endsWith(QLatin1Char('/')))
            group.chop(1);
        return group;
    }

    static QString entryOf(const QString& key, const QString& name) {
        // The value name is lower-cased too, so "Start" and "start" name one value.
        return groupOf(key) + QLatin1Char('/') + name.toLower();
    }

    QString m_currentUserFile;
    QString m_localMachineFile;
};

} // namespace

std::unique_ptr<RegistryStore> createFileRegistry(const QString& currentUserFile,
                                                  const QString& localMachineFile) {
    return std::make_unique<FileRegistryStore>(currentUserFile, localMachineFile);
}

std::unique_ptr<RegistryStore> createSystemRegistry() {
    // An unset or empty variable falls back to the default locations below.
    const QString folder = qEnvironmentVariable("VELT_REGISTRO");
    if (!folder.isEmpty()) {
        return createFileRegistry(QDir(folder).filePath(QStringLiteral("HKEY_CURRENT_USER.ini")),
                                  QDir(folder).filePath(QStringLiteral("HKEY_LOCAL_MACHINE.ini")));
    }
    return createFileRegistry(QDir::homePath() +
                                  QStringLiteral("/.config/velt/HKEY_CURRENT_USER.ini"),
                              QStringLiteral("/etc/velt/HKEY_LOCAL_MACHINE.ini"));
}

} // namespace platform
