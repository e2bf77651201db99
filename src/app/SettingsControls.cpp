/*
 * Moves the download settings and proxy values between the two files and the controls of the page.
 * read gathers what the controls hold now. loadSettings and loadProxyFile fill the controls and
 * keep what they showed. save passes that copy along with the current values, so that a value the
 * user never changed is written as the file gave it. The snapshot the constructor takes from the
 * first values serves until loadSettings replaces it.
 */
#include "app/SettingsControls.h"

#include "app/RadioGroup.h"
#include "app/TFVELTDownloadUi.h"
#include "core/settings/FolderChoice.h"
#include "core/settings/SystemProxy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace app {

SettingsControls::SettingsControls(TFVELTDownloadUi& ui)
    : m_ui(ui)
    , m_shownSettings(read().downloadSettings()) {
    // In the first snapshot every saved key counts as unread. loadSettings later puts in the
    // file's own unread keys.
    m_shownSettings.unreadKeys = core::DownloadSettings::savedKeys();
}

ControlSettings SettingsControls::read() const {
    ControlSettings settings;
    settings.folderChoice = m_ui.RadioGroup1->itemIndex();
    settings.executablesFolder = m_ui.pasta->text();
    settings.tableDefinitionsFolder = m_ui.CAMINHO_TABDEF->text();
    settings.state = m_ui.cboUF->currentText();
    settings.serverIndex = m_ui.cboServer->currentIndex();
    settings.serverText = m_ui.cboServer->currentText();
    settings.accelerator = m_ui.chAcelerador->isChecked();
    settings.passive = m_ui.chPassivo->isChecked();
    settings.silentInstallers = m_ui.chDescomInstaladores->isChecked();
    settings.ftp = m_ui.chFTP->isChecked();
    // The proxy fields in the order server, port, user, password, the same order loadProxyFile
    // fills them in.
    settings.proxy = {m_ui.edProxyServer->text(), m_ui.edProxyPort->text(),
                      m_ui.edProxyusername->text(), m_ui.edPassword->text()};
    return settings;
}

void SettingsControls::loadProxyFile(const QString& programFolder) {
    m_shownProxy = core::ProxyFile::load(programFolder + QLatin1String(core::ProxyFile::kFileName));
    m_ui.edProxyServer->setText(m_shownProxy.proxy.server);
    m_ui.edProxyPort->setText(m_shownProxy.proxy.port);
    m_ui.edProxyusername->setText(m_shownProxy.proxy.user);
    m_ui.edPassword->setText(m_shownProxy.proxy.password);
    m_ui.chFTP->setChecked(m_shownProxy.downloadFtp);
}

core::DownloadSettings SettingsControls::loadSettings(const QString& programFolder,
                                                      const core::InstallationPaths& paths) {
    const core::DownloadSettings settings = core::DownloadSettings::load(programFolder, paths);
    // The settings and the folders are both worked out before any control is touched.
    const auto folders = core::foldersForChoice(settings.tipo, settings, programFolder, paths);
    m_ui.cboUF->setEditText(settings.estado);
    m_ui.chPassivo->setChecked(settings.passive);
    m_ui.chAcelerador->setChecked(settings.acelerador);
    m_ui.chDescomInstaladores->setChecked(settings.descompactaInstaladores);
    m_ui.cboServer->setCurrentIndex(settings.servidor);

    // The tag is 9 only during this setItemIndex call and goes back to 0 after it.
    m_ui.RadioGroup1->setTag(9);
    m_ui.RadioGroup1->setItemIndex(settings.tipo);
    m_ui.RadioGroup1->setTag(0);
    // A choice that gives no folders leaves the folder labels as they were.
    if (folders) {
        m_ui.pasta->setText(folders->executables);
        m_ui.CAMINHO_TABDEF->setText(folders->tableDefinitions);
    }
    // The snapshot is read back from the controls after they are set, so it holds exactly what the
    // user sees. It keeps the unread keys from the file.
    m_shownSettings = read().downloadSettings();
    m_shownSettings.unreadKeys = settings.unreadKeys;
    return settings;
}

void SettingsControls::save(const QString& programFolder) const {
    const ControlSettings shown = read();
    // The current values are saved against the snapshot. A value the user did not change is
    // written as it was read.
    shown.downloadSettings().save(programFolder, m_shownSettings);
    // The proxy file is built from the controls on the basis of the loaded one, which is also
    // passed to its save.
    shown.proxyFile(m_shownProxy)
        .save(programFolder + QLatin1String(core::ProxyFile::kFileName), m_shownProxy);
}

void SettingsControls::showFolders(int choice, const QString& programFolder,
                                   const core::InstallationPaths& paths) {
    // Default settings stand in here, so only the choice decides the folders.
    const core::DownloadSettings current;
    const auto folders = core::foldersForChoice(choice, current, programFolder, paths);
    m_ui.pasta->setText(folders->executables);
    m_ui.CAMINHO_TABDEF->setText(folders->tableDefinitions);
}

void SettingsControls::showSystemProxy(const platform::RegistryStore& registry) {
    // When the system has no proxy, the fields stay as they are. User and password are never
    // touched here.
    if (const auto proxy = core::systemProxy(registry)) {
        m_ui.edProxyServer->setText(proxy->server);
        m_ui.edProxyPort->setText(proxy->port);
    }
}

} // namespace app
