#pragma once

// The fixture of the update's suites: one installation made by the
// demonstration scripts, its server, and the updater driving both, with a
// front end that keeps what the core reports.

#include "core/discovery/VersionProbing.h"
#include "core/install/RunJournal.h"
#include "core/install/Updater.h"
#include "core/install/UpdaterFrontEnd.h"
#include "core/repository/RepositoryModule.h"
#include "core/repository/firebird/FirebirdStatement.h"
#include "core/repository/firebird/FirebirdTransaction.h"
#include "core/settings/InstallationPaths.h"
#include "core/settings/MessageHistory.h"
#include "core/support/Clock.h"
#include "core/transfer/FileFetcher.h"
#include "platform/Environment.h"
#include "platform/Network.h"
#include "support/ChannelFolder.h"
#include "support/DemoDownloadServer.h"
#include "support/DemoManifests.h"
#include "support/FileContents.h"
#include "support/PrivateUserFolders.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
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
    // The overall bar as it stood when each box was shown.
    QList<std::pair<int, int>> progressAtBoxes;

    void setOverallProgress(int total, int position) override { m_progress = {total, position}; }
    void showNotice(const core::Notice& notice) override {
        notices.append(notice);
        progressAtBoxes.append(m_progress);
    }
    void SetMensagem(const QString& mensagem) override { m_history.add(mensagem), sync(); }
    void SetMensagem_e_Balloon(const QString& mensagem) override { SetMensagem(mensagem); }
    bool confirm(const QString& question) override {
        questions.append(question);
        progressAtBoxes.append(m_progress);
        return answer;
    }
    void reportError(const QString& message) override { errors.append(message); }

private:
    void sync() { history = m_history.lines(); }

    core::MessageHistory m_history;
    std::pair<int, int> m_progress;
};

// One installation made by the demonstration scripts, its server, and the
// updater driving both.
class UpdaterTest : public testing::Test {
protected:
    // The repository's engine reads its folders once for the whole process.
    static void SetUpTestSuite() { userFolders = new testing_support::PrivateUserFolders; }
    static void TearDownTestSuite() { delete userFolders; }

    void start(const QByteArray& modules, const QString& accelerator = {}) {
        startWith(testing_support::demoManifest(modules, false), accelerator);
    }

    void startWith(const QByteArray& manifest, const QString& accelerator = {}) {
        server = std::make_unique<testing_support::DemoDownloadServer>(manifest, accelerator);
        programFolder = server->createInstallation(root.filePath(QStringLiteral("instalacao")));
        environment.setProgramFolder(programFolder);
        // Our own program, with a version, stands in for the updater's file.
        QFile::copy(qEnvironmentVariable("ATUALIZADOR_BIN"), programFolder + "download");
        environment.setProgramFilePath(programFolder + "download");
        makeUpdater();
    }

    void makeUpdater() {
        updater.reset();
        repository.reset();
        config = core::UpdaterConfig::load(programFolder);
        config.windowsRunner = runner;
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

    // A first workstation updates contabil.exe and stores it; then this one
    // has the old file again, as the office's next workstation.
    void updateAndPutTheOldModuleBack() {
        const QByteArray old = testing_support::fileBytes(exe("contabil.exe"));
        updater->VerificaAtualizacao(true);
        ASSERT_TRUE(updater->lastWorkSucceeded()) << frontEnd->history.join('\n').toStdString();
        ASSERT_THAT(frontEnd->history,
                    testing::Contains(
                        QStringLiteral("Módulo contabil.exe obtido do servidor de download ") +
                        config.primaryServer.name + QLatin1Char('.')));
        testing_support::writeFileBytes(exe("contabil.exe"), old);
        QFile::remove(exe("contabil.zip"));
        makeUpdater();
    }

    // Changes the repository's rows as another writer could.
    void changeRepository(const QString& sql, const std::vector<core::SqlValue>& values) const {
        repository->dm().open();
        core::FirebirdTransaction transaction(repository->dm().connection());
        core::FirebirdStatement(transaction, sql).execute(values);
        transaction.commit();
        repository->dm().close();
    }

    // The requests the server got after the first `from`.
    std::string requestsSince(qsizetype from) const {
        return server->requests().mid(from).join('\n').toStdString();
    }

    QString exe(const QString& name) const { return programFolder + name; }
    std::string historyText() const { return frontEnd->history.join('\n').toStdString(); }
    QString versionOf(const QString& name) const { return core::VersaoArquivo(exe(name)); }
    QStringList ticked() const {
        QStringList names;
        for (const core::ModuleRow& row : updater->rows())
            if (row.checked)
                names << row.arquivo;
        return names;
    }
    QStringList listed() const {
        QStringList names;
        for (const core::ModuleRow& row : updater->rows())
            names << row.arquivo;
        return names;
    }
    QStringList leftovers() const {
        return QDir(programFolder)
            .entryList({QStringLiteral("*_old"), QLatin1String(core::RunJournal::kFileName),
                        QStringLiteral("*.part")},
                       QDir::Files | QDir::Hidden);
    }
    static inline testing_support::PrivateUserFolders* userFolders = nullptr;
    testing_support::ChannelFolder channels;
    QTemporaryDir root;
    testing_support::TestEnvironment baseEnvironment;
    platform::OverriddenEnvironment environment{baseEnvironment};
    FakeNetwork network;
    core::TransferView transfers;
    const std::unique_ptr<core::Clock> clock = core::createSystemClock();
    QString runner;
    std::unique_ptr<testing_support::DemoDownloadServer> server;
    QString programFolder;
    core::UpdaterConfig config;
    core::UpdateOptions options;
    std::unique_ptr<RecordingFrontEnd> frontEnd;
    std::unique_ptr<core::RepositoryModule> repository;
    std::unique_ptr<core::Updater> updater;
};

} // namespace updater_testing
