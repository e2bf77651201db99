// The run's repository step after a storing that never ended, and copies
// damaged in the repository's file: no damaged file is installed, and a
// repository a power cut may have damaged is made anew from the installed
// files.

#include "UpdaterFixture.h"
#include "core/discovery/VersionProbing.h"
#include "core/repository/RepositoryContents.h"
#include "core/repository/StoringMarker.h"
#include "core/repository/StoringSession.h"
#include "support/FileContents.h"

#include <QDir>
#include <QFileInfo>
#include <gmock/gmock.h>

using testing::HasSubstr;
using testing::Not;
using testing::UnorderedElementsAre;
using testing_support::fileBytes;
using testing_support::writeFileBytes;
using namespace testing_support::demo_modules;

namespace {

class UpdaterStoringTest : public updater_testing::UpdaterTest {
protected:
    // A first workstation updates contabil.exe and stores the catalogue's
    // files; then this one has the old module again, as the office's next
    // workstation, and the program starts anew.
    void storeAndPutTheOldModuleBack() {
        start(kContabil);
        installLibraries();
        updateAndPutTheOldModuleBack();
    }

    QString database() const { return exe("TABDEF/TABEXE.FDB"); }

    QStringList storedFiles() const {
        repository->dm().open();
        QStringList names;
        for (const core::StoredFile& file :
             core::RepositoryContents(repository->dm().connection()).list())
            names << file.arquivo;
        return names;
    }
};

// The power went while a storing wrote without forced writes: its mark names
// an earlier start of the system, and the file's later pages never reached
// the disk. The next run takes nothing from it, sets it aside and stores the
// catalogue's files into a new one.
TEST_F(UpdaterStoringTest, APowerCutWhileStoringSetsTheRepositoryAsideAndTheRunMakesItAnew) {
    storeAndPutTheOldModuleBack();
    writeFileBytes(exe("TABDEF/") + QLatin1String(core::StoringMarker::kNamePrefix) + "corte",
                   "outro-inicio\r\nS\r\n");
    QByteArray damaged = fileBytes(database());
    const qsizetype half = damaged.size() / 2;
    damaged.replace(half, damaged.size() - half, QByteArray(damaged.size() - half, '\0'));
    writeFileBytes(database(), damaged);
    const qsizetype served = server->requests().size();

    updater->VerificaAtualizacao(true);

    EXPECT_TRUE(updater->lastWorkSucceeded()) << historyText();
    EXPECT_EQ(core::VersaoArquivo(exe("contabil.exe")), QStringLiteral("8.4.12.3"));
    EXPECT_THAT(historyText(),
                HasSubstr("Os módulos não são tirados do repositório local nesta atualização: o "
                          "computador foi reiniciado enquanto ele guardava arquivos"));
    EXPECT_THAT(requestsSince(served), HasSubstr("GET /web/contabilidade/velt8zip/contabil.zip"));
    EXPECT_EQ(updater->moduleBytes().repository, 0);
    const QString aside = database() + QLatin1String(core::StoringSession::kSetAsideSuffix);
    EXPECT_THAT(historyText(),
                HasSubstr(QString(QStringLiteral("foi renomeado para ") + aside).toStdString()));
    EXPECT_EQ(fileBytes(aside), damaged);
    EXPECT_THAT(storedFiles(),
                UnorderedElementsAre(QStringLiteral("download.exe"), QStringLiteral("7z.dll"),
                                     QStringLiteral("7za.dll"), QStringLiteral("contabil.exe")));
    EXPECT_TRUE(QDir(exe("TABDEF"))
                    .entryList({QLatin1String(core::StoringMarker::kNamePrefix) + "*"})
                    .isEmpty());
}

// A stored archive damaged in the repository's file itself, beneath the
// engine (a disk's fault, or a power cut no mark tells of), is refused by
// the copy's checks and fetched from the server.
TEST_F(UpdaterStoringTest, AnArchiveDamagedInTheRepositorysFileIsNeverInstalled) {
    storeAndPutTheOldModuleBack();
    const QByteArray published = fileBytes(server->publishedFolder() + "contabil.zip");
    QByteArray file = fileBytes(database());
    const qsizetype at = file.indexOf(published.mid(published.size() / 2, 64));
    ASSERT_GE(at, 0);
    file[at] = static_cast<char>(file[at] ^ 0x10);
    writeFileBytes(database(), file);
    const qsizetype served = server->requests().size();

    updater->VerificaAtualizacao(true);

    EXPECT_TRUE(updater->lastWorkSucceeded()) << historyText();
    EXPECT_EQ(core::VersaoArquivo(exe("contabil.exe")), QStringLiteral("8.4.12.3"));
    EXPECT_EQ(fileBytes(exe("contabil.zip")), published);
    EXPECT_THAT(historyText(),
                HasSubstr("Módulo contabil.exe: cópia do repositório local recusada: "));
    EXPECT_THAT(historyText(), Not(HasSubstr("obtido do repositório local")));
    EXPECT_THAT(requestsSince(served), HasSubstr("GET /web/contabilidade/velt8zip/contabil.zip"));
}

} // namespace
