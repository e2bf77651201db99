// The exception handlers' messages for errors the embedded engine really
// reports, each with its status code.

#include "core/repository/firebird/FirebirdTransaction.h"
#include "core/settings/UpdaterConfig.h"
#include "core/support/Error.h"
#include "core/errors/ErrorTranslation.h"
#include "repository/RepositoryTesting.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

using core::ExceptionHandler;
using repository_testing::LocalDatabase;

namespace {

// Each test gets a local installation whose tabdef folder holds ERROS.FDB. SetUp creates it with
// the table ITENS and one row with code 1, which the duplicate-key case collides with.
class EngineErrorTranslationTest : public ::testing::Test {
public:
    void SetUp() override {
        LocalDatabase db = LocalDatabase::create(path());
        db.execute(QStringLiteral("CREATE TABLE ITENS (CODIGO INTEGER NOT NULL PRIMARY KEY, "
                                  "NOME VARCHAR(20))"));
        db.execute(QStringLiteral("INSERT INTO ITENS VALUES (1, 'um')"));
    }

    // The database sits in the installation's tabdef folder, not its data folder.
    QString path() const { return installation.tabdefFolder() + QStringLiteral("ERROS.FDB"); }

    // The error that action raises, as the handlers are given it.
    static core::ErrorDescription errorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const std::exception& error) {
            // describeError turns the exception into the ErrorDescription that translateError
            // takes.
            return core::describeError(error);
        }
        // An action that raises nothing fails the test and returns an empty description, so that
        // case's later checks fail as well.
        ADD_FAILURE() << "no error was raised";
        return {};
    }

    repository_testing::LocalInstallation installation;
};

struct Expected {
    const char* name;
    // The case gets the fixture so that it can reach the database path and the installation.
    std::function<void(EngineErrorTranslationTest&)> fail;
    QString caption;   // of each handler's one box
    QString beginning; // of the text of the exception window's box
};

TEST_F(EngineErrorTranslationTest, EachHandlerShowsAMessageForTheEnginesErrors) {
    const auto config = core::UpdaterConfig::defaults();
    const std::vector<Expected> cases = {
        {"unknown table",
         [](EngineErrorTranslationTest& t) {
             LocalDatabase(t.path()).rows(QStringLiteral("SELECT * FROM CLIENTES"));
         },
         QStringLiteral("ERRO DE ESTRUTURA"), QStringLiteral("A Tabela \"CLIENTES\" não foi")},
        {"unknown column",
         [](EngineErrorTranslationTest& t) {
             LocalDatabase(t.path()).rows(QStringLiteral("SELECT VALOR_TOTAL FROM ITENS"));
         },
         QStringLiteral("ERRO DE ESTRUTURA"), QStringLiteral("O Campo \"VALOR_TOTAL\" não foi")},
        {"missing database file",
         [](EngineErrorTranslationTest& t) {
             // Opening a database that was never created in the data folder makes the engine
             // report an I/O error.
             LocalDatabase(t.installation.dataFolder() + QStringLiteral("FALTA.FDB"));
         },
         QStringLiteral("Atenção"), QStringLiteral("O seguinte erro ocorreu...\rErro:I/O error")},
        {"row changed by a transaction still active",
         [](EngineErrorTranslationTest& t) {
             LocalDatabase first(t.path());
             LocalDatabase second(t.path());
             // holder's update stays uncommitted while holder lives, so every row of ITENS stays
             // locked.
             core::FirebirdTransaction holder(first.connection());
             core::FirebirdStatement(holder, QStringLiteral("UPDATE ITENS SET NOME = 'a'"))
                 .execute();
             // With NoWait, the second update fails at once with an update conflict instead of
             // blocking on holder's lock.
             core::FirebirdTransaction waiting(second.connection(), core::LockWait::NoWait);
             core::FirebirdStatement(waiting, QStringLiteral("UPDATE ITENS SET NOME = 'b'"))
                 .execute();
         },
         QStringLiteral("Atenção"),
         QStringLiteral("O seguinte erro ocorreu...\rErro:deadlock\nupdate conflicts")},
        {"duplicate key, a code of the table",
         [](EngineErrorTranslationTest& t) {
             // Code 1 already exists from SetUp, so the insert breaks the primary key.
             LocalDatabase(t.path()).execute(QStringLiteral("INSERT INTO ITENS VALUES (1, 'x')"));
         },
         QStringLiteral("Atenção"),
         QStringLiteral("Chave Primária já existente. Regitro não pode ser duplicado")},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.name);
        const core::ErrorDescription error = errorOf([&] { c.fail(*this); });
        // Every case must come out as a database error that carries the engine's status code.
        EXPECT_EQ(error.kind, core::ErrorKind::Database);
        EXPECT_TRUE(error.serverCode.has_value());
        const auto window =
            core::translateError(error, ExceptionHandler::AppException, false, config);
        // The exception window must show exactly one box.
        ASSERT_EQ(window.size(), 1) << error.message.toStdString();
        EXPECT_EQ(window[0].caption, c.caption);
        EXPECT_TRUE(window[0].text.startsWith(c.beginning)) << window[0].text.toStdString();
        // TrataExcecao must also show exactly one box.
        EXPECT_EQ(core::translateError(error, ExceptionHandler::TrataExcecao, false, config).size(),
                  1);
    }
}

} // namespace
