// A batch stored without forced writes, and what a storing that never ended
// leaves for the next one.

#include "core/repository/StoringSession.h"

#include "core/repository/CreationScript.h"
#include "core/repository/StoringMarker.h"
#include "core/repository/Tdm.h"
#include "core/repository/firebird/FirebirdClient.h"
#include "core/settings/UpdaterConfig.h"
#include "platform/Durability.h"
#include "platform/LockedFile.h"
#include "repository/RepositoryTesting.h"
#include "support/FileContents.h"
#include "support/QStringPrinting.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

using repository_testing::LocalDatabase;
using repository_testing::LocalInstallation;
using repository_testing::RecordingNotifier;
using repository_testing::sampleContent;

namespace {

// The repository as earlier versions, or another program, made it.
struct Made {
    QString owner;
    unsigned pageSize;
    bool forcedWrites;
};

class StoringSessionTest : public ::testing::Test {
protected:
    core::Tdm& repository() {
        if (!dm)
            dm = std::make_unique<core::Tdm>(
                core::Tdm::Services{installation.env, notifier,
                                    [](const QString&) { return QStringLiteral("1.0.0.7"); },
                                    [this](const QString& message) {
                                        notifier.notify({QStringLiteral("Erro"), message});
                                    }},
                core::UpdaterConfig::defaults());
        return *dm;
    }

    void make(const Made& made) const {
        core::FirebirdClient* client =
            core::FirebirdClient::load(QLatin1String(core::FirebirdClient::kDefaultLibrary));
        ASSERT_NE(client, nullptr);
        const core::ConnectionParameters owner{installation.repositoryPath(), made.owner, {},  {},
                                               QStringLiteral("WIN1252"),     3,          true};
        core::FirebirdAttachment database = core::FirebirdAttachment::create(
            *client, owner, core::CreationParameters{made.pageSize, made.forcedWrites});
        core::runScript(database, core::repositoryCreationScript() +
                                      QStringLiteral("\n\nGRANT ALL ON ATUALIZACAO TO PUBLIC;"
                                                     "\n\nGRANT ALL ON CONFIG TO PUBLIC;"));
    }

    void connect() {
        repository().conexaoTabEXE();
        ASSERT_TRUE(repository().conexaoOK()) << notifier.lines().join(u'\n').toStdString();
    }

    void store(const QString& name, const QByteArray& content) {
        installation.writeExe(name, content);
        EXPECT_EQ(repository().salvaNoBancoEXE(installation.exeFolder() + name, name, {},
                                               QStringLiteral("1007"), {}, {}, {}, {}, {}, {}, {}),
                  core::StoreOutcome::Stored)
            << notifier.lines().join(u'\n').toStdString();
    }

    QStringList marks() const {
        return QDir(installation.tabdefFolder())
            .entryList({QLatin1String(core::StoringMarker::kNamePrefix) + QLatin1Char('*')},
                       QDir::Files | QDir::Hidden);
    }

    // A mark as a storing leaves it: the start of the system it began in,
    // and whether it found the forced writes on.
    void leaveMark(const QString& name, const QByteArray& content) const {
        testing_support::writeFileBytes(installation.tabdefFolder() +
                                            QLatin1String(core::StoringMarker::kNamePrefix) + name,
                                        content);
    }

    QList<QStringList> pagesAndWrites() {
        return LocalDatabase(installation.repositoryPath())
            .rows(QStringLiteral("SELECT MON$PAGE_SIZE, MON$FORCED_WRITES FROM MON$DATABASE"));
    }

    QList<QStringList> storedFiles() {
        return LocalDatabase(installation.repositoryPath())
            .rows(QStringLiteral("SELECT ARQUIVO, OCTET_LENGTH(ARQUIVOSALVO) FROM ATUALIZACAO "
                                 "ORDER BY CODIGO"));
    }

    LocalInstallation installation;
    RecordingNotifier notifier;
    std::unique_ptr<core::Tdm> dm;
};

// While the batch is stored the repository's pages go to the system's cache
// and a mark says so; afterwards the file is on the disk, the mark gone and
// the forced writes as they were. A repository of another owner, whose
// forced writes cannot be switched, is stored as it is, unmarked.
TEST_F(StoringSessionTest, ABatchIsStoredWithoutForcedWritesAndEndsOnTheDiskWithThem) {
    struct Case {
        const char* name;
        std::optional<Made> made; // nothing: made by this version
        const char* pageSize;
        bool forcedWrites;
        bool switched; // off while the batch is stored
        bool marked;
    };
    const QString user = core::UpdaterConfig::defaults().repositoryUser;
    const std::vector<Case> cases{
        {"feito agora", std::nullopt, "16384", true, true, true},
        {"de uma versão anterior", Made{user, 8192, true}, "8192", true, true, true},
        {"sem gravação forçada", Made{user, 8192, false}, "8192", false, false, true},
        {"de outro dono", Made{QStringLiteral("SYSDBA"), 8192, true}, "8192", true, false, false},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        dm.reset();
        QFile::remove(installation.repositoryPath());
        if (example.made)
            make(*example.made);
        connect();
        {
            core::StoringSession session(repository());
            EXPECT_EQ(repository().forcedWrites(), example.forcedWrites && !example.switched);
            EXPECT_EQ(marks().size(), example.marked ? 1 : 0);
            store(QStringLiteral("a.exe"), sampleContent("a", 300000));
            store(QStringLiteral("b.exe"), sampleContent("b", 200000));
            session.finish();
            EXPECT_EQ(repository().forcedWrites(), example.forcedWrites);
        }
        EXPECT_TRUE(marks().isEmpty());
        EXPECT_EQ(pagesAndWrites(), (QList<QStringList>{{QLatin1String(example.pageSize),
                                                         example.forcedWrites ? "1" : "0"}}));
        EXPECT_EQ(storedFiles(), (QList<QStringList>{{"a.exe", "300000"}, {"b.exe", "200000"}}));
    }
}

// A storing killed in this start of the system left a whole file, maybe
// without forced writes: they are switched on again and the file put on the
// disk before the mark goes. A mark without its start (killed before it
// wrote one) goes too; one whose storing still runs stays.
TEST_F(StoringSessionTest, WhatAStoringKilledInThisStartLeftIsPutOnTheDisk) {
    connect();
    store(QStringLiteral("a.exe"), sampleContent("a", 100000));
    ASSERT_TRUE(repository().setForcedWrites(false));
    leaveMark(QStringLiteral("morto"), platform::systemStartIdentity().toLatin1() + "\r\nS\r\n");
    leaveMark(QStringLiteral("vazio"), {});
    const auto running = platform::LockedFile::createNew(
        installation.tabdefFolder() + QLatin1String(core::StoringMarker::kNamePrefix) +
        QStringLiteral("vivo"));
    ASSERT_TRUE(running);
    ASSERT_TRUE(running->append(platform::systemStartIdentity().toLatin1() + "\r\nN\r\n"));

    EXPECT_FALSE(core::StoringSession::cutByRestart(repository()));
    EXPECT_EQ(core::StoringSession::recoverInterrupted(repository()), std::nullopt);

    EXPECT_EQ(marks(), QStringList{QLatin1String(core::StoringMarker::kNamePrefix) +
                                   QStringLiteral("vivo")});
    EXPECT_EQ(pagesAndWrites(), (QList<QStringList>{{"16384", "1"}}));
    EXPECT_EQ(storedFiles(), (QList<QStringList>{{"a.exe", "100000"}}));
    connect();
    store(QStringLiteral("b.exe"), sampleContent("b", 1000));
}

// A storing that a restart cut short may have left pages that never reached
// the disk: nothing is read from the file, which is set aside (replacing an
// earlier one) for the repository to be made anew.
TEST_F(StoringSessionTest, ARepositoryAStoringCutByARestartLeftIsSetAsideAndMadeAnew) {
    connect();
    store(QStringLiteral("a.exe"), sampleContent("a", 100000));
    repository().close();
    const QByteArray left = testing_support::fileBytes(installation.repositoryPath());
    const QString aside =
        installation.repositoryPath() + QLatin1String(core::StoringSession::kSetAsideSuffix);
    testing_support::writeFileBytes(aside, "de uma vez anterior");
    leaveMark(QStringLiteral("cortado"), "outro-inicio\r\nS\r\n");

    EXPECT_TRUE(core::StoringSession::cutByRestart(repository()));
    const auto said = core::StoringSession::recoverInterrupted(repository());

    ASSERT_TRUE(said.has_value());
    EXPECT_EQ(*said, QStringLiteral("O computador foi reiniciado enquanto o repositório %1 "
                                    "guardava arquivos, e ele pode ter ficado danificado: foi "
                                    "renomeado para %2, e o repositório é feito de novo com os "
                                    "arquivos instalados.")
                         .arg(installation.repositoryPath(), aside));
    EXPECT_EQ(testing_support::fileBytes(aside), left);
    EXPECT_FALSE(QFileInfo::exists(installation.repositoryPath()));
    EXPECT_TRUE(marks().isEmpty());
    EXPECT_FALSE(core::StoringSession::cutByRestart(repository()));

    connect();
    EXPECT_TRUE(storedFiles().isEmpty());
    store(QStringLiteral("a.exe"), sampleContent("a", 100000));
}

} // namespace
