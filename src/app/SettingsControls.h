#pragma once

#include "app/ControlSettings.h"
#include "core/settings/DownloadSettings.h"
#include "core/settings/ProxyFile.h"

#include <QString>

namespace core {
class InstallationPaths;
}

namespace platform {
class RegistryStore;
}

namespace app {

struct TFVELTDownloadUi;

// The controls of the page "Atualizações" that show the settings files,
// downloadftp.ini and proxi.txt. A close writes back what the controls hold,
// but no value the files did not give unless the user changed it: the
// settings as the controls last showed them are kept for that.
class SettingsControls {
public:
    // Made once the controls hold their first values, which count as shown
    // and unread until the files are loaded.
    explicit SettingsControls(TFVELTDownloadUi& ui);

    ControlSettings read() const;

    // The creation step's: proxi.txt into the proxy fields. Throws Error
    // when the file can be neither read nor created; the fields stay then.
    void loadProxyFile(const QString& programFolder);
    // The show step's: downloadftp.ini into the controls, and the folders its
    // choice gives into the labels. The controls change only once all
    // settings and folders are known, so that a failure leaves none half set.
    // Returns the settings as read, with their problems.
    core::DownloadSettings loadSettings(const QString& programFolder,
                                        const core::InstallationPaths& paths);
    // The close step's: both files. Throws Error when one cannot be written.
    void save(const QString& programFolder) const;

    // The folders of the choice Local (0) or Servidor (1) into the labels.
    void showFolders(int choice, const QString& programFolder,
                     const core::InstallationPaths& paths);
    // The server and port of the system's proxy, when it has one, into the
    // fields. Throws Error as core::systemProxy does.
    void showSystemProxy(const platform::RegistryStore& registry);

private:
    TFVELTDownloadUi& m_ui;
    core::DownloadSettings m_shownSettings;
    core::ProxyFile m_shownProxy = core::ProxyFile::unreadable();
};

} // namespace app
