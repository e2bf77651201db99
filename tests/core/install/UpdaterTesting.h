#pragma once

// What the Updater's suites share: a network that answers as told, a front
// end that keeps what the core reports, and an installation made by the
// demonstration scripts with its server and the updater driving both.

#include "core/install/Updater.h"
#include "core/install/UpdaterFrontEnd.h"
#include "core/repository/RepositoryModule.h"
#include "core/settings/InstallationPaths.h"
#include "core/settings/MessageHistory.h"
#include "core/support/Clock.h"
#include "core/transfer/FileFetcher.h"
#include "platform/Environment.h"
#include "platform/Network.h"
#include "support/ChannelFolder.h"
#include "support/DemoDownloadServer.h"
#include "support/DemoManifests.h"
#include "support/PrivateUserFolders.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace updater_testing {

// The answer of the connection check: up, down, or down after a number of
// questions.
class FakeNetwork : public platform::Network {
public:
    bool reaches(const QString& host) const override {
        ++asked;
        lastHost = host;
        return !unreachable.contains(host) && (failAfter < 0 || asked <= failAfter);
    }
    QStringList unreachable;
    int failAfter = -1;
    mutable int asked = 0;
    mutable QString lastHost;
};

// The front end of a test: keeps what the core reports.
class RecordingFrontEnd : public core::UpdaterFrontEnd {
public:
    QStringList history;
    QList<core::Notice> notices;
    QStringList errors;
    QStringList questions;
    bool answer = false;

    void showNotice(const core::Notice& notice) override { notices.append(notice); }
    void SetMensagem(const QString& mensagem) override { m_history.add(mensagem), sync(); }
    void SetMensagem_e_Balloon(const QString& mensagem) override { SetMensagem(mensagem); }
    bool confirm(const QString& question) override {
        questions.append(question);
        return answer;
    }
    void reportError(const QString& message) override { errors.append(message); }

private:
    void sync() { history = m_history.lines(); }

    core::MessageHistory m_history;
};

// One installation made by the demonstration scripts (its program folder is
// its executables folder), its server, and the updater driving both.
class UpdaterFixture : public testing::Test {
protected:
    // The repository's engine reads its folders once for the whole process.
    static void SetUpTestSuite() { userFolders = new testing_support::PrivateUserFolders; }
    static void TearDownTestSuite() { delete userFolders; }

    void start(const QByteArray& modules) {
        server = std::make_unique<testing_support::DemoDownloadServer>(
            testing_support::demoManifest(modules, false));
        programFolder = server->createInstallation(root.filePath(QStringLiteral("instalacao")));
        environment.setProgramFolder(programFolder);
        // Our own program, with a version, stands in for the updater's file.
        QFile::copy(qEnvironmentVariable("ATUALIZADOR_BIN"), programFolder + "download");
        environment.setProgramFilePath(programFolder + "download");
        makeUpdater();
    }

    // A new updater and repository, as at the next start of the program.
    void makeUpdater() {
        updater.reset();
        repository.reset();
        config = core::UpdaterConfig::load(programFolder);
        frontEnd = std::make_unique<RecordingFrontEnd>();
        repository = std::make_unique<core::RepositoryModule>(environment, config, *frontEnd);
        updater = std::make_unique<core::Updater>(core::Updater::Services{
            environment, config, network, repository->dm(), *frontEnd, transfers, *clock});
        const core::InstallationPaths paths(environment);
        options = core::UpdateOptions::fromSettings(environment, paths, config);
        options.serverIndex = 0;
        options.serverText = config.primaryServer.name;
        updater->setOptions(options);
    }

    // The archive libraries of the catalogue, already in place.
    void installLibraries() const {
        for (const char* name : {"7z.dll", "7za.dll"})
            QFile::copy(server->publishedFolder() + QLatin1String(name), exe(QLatin1String(name)));
    }

    // The requests the server got after the first `from`.
    std::string requestsSince(qsizetype from) const {
        return server->requests().mid(from).join('\n').toStdString();
    }
    std::string historyText() const { return frontEnd->history.join('\n').toStdString(); }

    QString exe(const QString& name) const { return programFolder + name; }

    static inline testing_support::PrivateUserFolders* userFolders = nullptr;
    testing_support::ChannelFolder channels;
    QTemporaryDir root;
    testing_support::TestEnvironment baseEnvironment;
    platform::OverriddenEnvironment environment{baseEnvironment};
    FakeNetwork network;
    core::TransferView transfers;
    const std::unique_ptr<core::Clock> clock = core::createSystemClock();
    std::unique_ptr<testing_support::DemoDownloadServer> server;
    QString programFolder;
    core::UpdaterConfig config;
    core::UpdateOptions options;
    std::unique_ptr<RecordingFrontEnd> frontEnd;
    std::unique_ptr<core::RepositoryModule> repository;
    std::unique_ptr<core::Updater> updater;
};

} // namespace updater_testing
