/*
 * Builds a yearly database file under the installation's data folder in SetUp, fills two tables,
 * and checks three things. YearlyDatabaseConnection reads the settings row and the lock row back,
 * translateRepositoryError puts the locking user's name and message into its notice, and a removed
 * database file makes the lock read throw. The fixture's connection is constructed before SetUp
 * creates the file, so building it does not need the database, and the last test shows each read
 * opens the file at call time.
 */
#include "core/repository/YearlyDatabaseConnection.h"
#include "core/settings/UpdaterConfig.h"
#include "core/support/NoticeText.h"
#include "repository/RepositoryTesting.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using repository_testing::LocalDatabase;
using repository_testing::LocalInstallation;

namespace {

// The system's database of 2024 in the folder of code "B", with the two
// tables the repository's error translation reads.
class YearlyDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The year folder must exist before create can write the database file into it.
        QDir().mkpath(installation.dataFolder() + QStringLiteral("ARQ2024"));
        LocalDatabase db = LocalDatabase::create(installation.dataFolder() +
                                                 QStringLiteral("ARQ2024/VELT2024.FDB"));
        db.execute(QStringLiteral("CREATE TABLE CONFIG_VELT (MODULO VARCHAR(20), PARAMETRO "
                                  "VARCHAR(40), VALOR VARCHAR(10))"));
        db.execute(QStringLiteral("CREATE TABLE CADCLI (BLOQBANCO CHAR(1), BLOQNOME "
                                  "VARCHAR(40), BLOQMSG VARCHAR(100))"));
        // The value keeps its surrounding blanks, and the first test expects them back unchanged,
        // so the read must not trim.
        db.execute(QStringLiteral("INSERT INTO CONFIG_VELT VALUES ('CONTAS', 'RECEITA_DETALHE', "
                                  "' ME ')"));
        db.execute(
            QStringLiteral("INSERT INTO CONFIG_VELT VALUES ('CONTAS', 'CTA_PAG_DESCO', 'S')"));
        // Bound parameters carry the accented name and message, so the lock check also covers
        // non-ASCII text on its way through the database.
        db.execute(
            QStringLiteral("INSERT INTO CADCLI VALUES (?, ?, ?)"),
            {QStringLiteral("S"), QStringLiteral("João"), QStringLiteral("Cópia de segurança")});
        // The grants let whatever user the connection logs in as select from both tables.
        db.execute(QStringLiteral("GRANT SELECT ON CONFIG_VELT TO PUBLIC"));
        db.execute(QStringLiteral("GRANT SELECT ON CADCLI TO PUBLIC"));
    }

    LocalInstallation installation;
    // Built from the installation's environment and the default updater settings before SetUp
    // runs.
    core::YearlyDatabaseConnection yearly{installation.env, core::UpdaterConfig::defaults()};
};

TEST_F(YearlyDatabaseTest, ReadsTheDetailSettingsAndTheMaintenanceLock) {
    const auto settings = yearly.detailSettings();
    EXPECT_EQ(settings.receitaDetalhe, QStringLiteral(" ME "));
    EXPECT_EQ(settings.ctaPagDesco, QStringLiteral("S"));
    const auto lock = yearly.maintenanceLock();
    EXPECT_EQ(lock.bloqBanco, QStringLiteral("S"));
    EXPECT_EQ(lock.bloqNome, QStringLiteral("João"));
    EXPECT_EQ(lock.bloqMsg, QStringLiteral("Cópia de segurança"));
}

TEST_F(YearlyDatabaseTest, TheLockCheckNamesWhoLockedIt) {
    const QString message = QStringLiteral("Operação não permitida, banco de dados bloqueado!");
    // The message is the database's locked-database text; the translation reads the lock through
    // yearly to add who locked it.
    const auto notices = core::translateRepositoryError(message, yearly).notices;
    ASSERT_EQ(notices.size(), 1);
    // Lines are joined with a carriage return, and the untranslated message follows an empty line
    // and the error label.
    EXPECT_TRUE(notices[0].text.contains(
        QStringLiteral("Usuário responsável pelo bloqueio: João\rMensagem do usuário: Cópia de "
                       "segurança\r\rErro:") +
        message));
}

TEST_F(YearlyDatabaseTest, AMissingYearlyDatabaseFails) {
    // With the file gone, the next read fails by throwing rather than returning an empty lock.
    QFile::remove(installation.dataFolder() + QStringLiteral("ARQ2024/VELT2024.FDB"));
    EXPECT_ANY_THROW(yearly.maintenanceLock());
}

} // namespace
