#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <utility>

namespace testing_support {

// The demonstration download server (scripts/demo-server) on free ports of
// 127.0.0.1, serving the tree of a manifest for as long as the object lives.
class DemoDownloadServer {
public:
    // manifest: the JSON text of the manifest (scripts/demo_lib/manifest.py).
    // accelerator: the accelerator program to publish, or empty for none.
    explicit DemoDownloadServer(const QByteArray& manifest, const QString& accelerator = {});
    ~DemoDownloadServer();
    DemoDownloadServer(const DemoDownloadServer&) = delete;
    DemoDownloadServer& operator=(const DemoDownloadServer&) = delete;

    // The folder whose files both servers publish under
    // "contabilidade/velt8zip/".
    QString publishedFolder() const;
    // Points the updater of a program folder at both servers: its
    // atualizador.ini.
    void configure(const QString& programFolder) const;
    // A sample installation of the same manifest in folder; returns its
    // program folder (which is also its executables folder), configured.
    QString createInstallation(const QString& folder, bool accelerator = false) const;
    // Publishes archive (a 7z archive) holding one executable file member
    // with the given content, in place of what the manifest gave.
    void publishArchive(const QString& archive, const QString& member,
                        const QByteArray& content) const;
    // The same with several members, each a path below the archive's root.
    void publishArchive(const QString& archive,
                        const QList<std::pair<QString, QByteArray>>& members) const;
    // The requests served so far, one line each ("http GET /web/… 200 …").
    QStringList requests() const;
    QString manifestPath() const { return m_folder.filePath(QStringLiteral("manifesto.json")); }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
};

} // namespace testing_support
