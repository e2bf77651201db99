/*
 * Checks how database error texts become user notices. translateRepositoryError returns the
 * notices and a terminate flag, and traduzErroBanco sends those notices to a Notifier and then
 * runs a callback. FakeYearlyDatabase plays the yearly database: it counts every read and throws
 * when its settings or lock are left empty, so tests can show which messages consult it and what a
 * failed read brings. Expected lines are built with errorLine, fallback and primaryKeyLine, which
 * match the one-line form that noticeLine gives each notice.
 */
#include "core/errors/RepositoryErrors.h"

#include "core/support/NoticeText.h"
#include "support/QStringPrinting.h"

#include <gtest/gtest.h>
#include <optional>

using core::Notice;
using core::NoticeIcon;
using core::YearlyDatabase;

namespace {

// The yearly database as a test sets it up; an absent value makes the read
// fail as an unreachable database would.
class FakeYearlyDatabase : public YearlyDatabase {
public:
    // Setting this pair decides whether a detail-key violation gets its own message, as
    // DetailKeyMessageDependsOnTheYearlySettings shows.
    std::optional<DetailSettings> settings;
    std::optional<MaintenanceLock> lock;
    // Counts both kinds of read, failed ones included, because the increment comes before the
    // throw; one test expects zero when no message needs the yearly database.
    int reads = 0;

    DetailSettings detailSettings() override {
        ++reads;
        if (!settings)
            throw std::runtime_error("unavailable");
        return *settings;
    }
    MaintenanceLock maintenanceLock() override {
        ++reads;
        if (!lock)
            throw std::runtime_error("unavailable");
        return *lock;
    }
};

// Keeps each notice as its noticeLine text, in the order notify is called, so a test can see what
// had been shown at a given moment.
class RecordingNotifier : public core::Notifier {
public:
    QStringList lines;
    void notify(const Notice& notice) override { lines << core::noticeLine(notice); }
};

// Turns a translation's notices into lines the same way RecordingNotifier does, so expected values
// can be compared as plain string lists.
QStringList lines(const QList<Notice>& notices) {
    QStringList result;
    for (const Notice& notice : notices)
        result << core::noticeLine(notice);
    return result;
}

// Error texts for the primary-key, foreign-key, detail-index and locked-database checks;
// kDetailKey is also a unique-index violation, so it can bring the primary-key line.
const QString kPrimaryKey =
    QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"PK_ATUALIZACAO\" on table "
                   "\"ATUALIZACAO\"");
const QString kForeignKey =
    QStringLiteral("violation of FOREIGN KEY constraint \"FK_LANC_CONTA\" on table \"LANC\"");
const QString kDetailKey =
    QStringLiteral("attempt to store duplicate value in unique index \"UNQ1_DESCON_DETALHE\"; "
                   "IX_RECEIT_DESCON_DETALHE; IX_DESCSUB; IX_SUBORD");
const QString kLock = QStringLiteral("exception 3\nOperação não permitida, banco de dados "
                                     "bloqueado!");

// Expected noticeLine form of an error notice: each carriage return and line feed becomes a
// backslash followed by r or n, and the text follows "Erro" and a tab. For example, "a", CR, "b"
// gives "Erro", tab, then a, backslash, r, b.
QString errorLine(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\r'), QStringLiteral("\\r"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QStringLiteral("Erro\t") + escaped;
}

// Line expected for the generic outcome, as for the string-truncation case and a failed lock
// check: the problem header, a carriage return and the message unchanged.
QString fallback(const QString& message) {
    return errorLine(QStringLiteral("Ocorreram Problemas...\r") + message);
}

// Line expected for a primary or unique key violation: the fixed warning followed by the whole
// message in upper case, which is why kPrimaryKey comes back in capitals.
QString primaryKeyLine(const QString& message) {
    return errorLine(QStringLiteral("Atenção!!! \r\rViolação de Chave Primária! Registro já "
                                    "Existe...\r\rA Operação será cancelada.\r") +
                     message.toUpper());
}

struct Case {
    const char* name;
    QString message;
    QStringList expected;
};

TEST(RepositoryErrors, EachMatchingCheckShowsItsMessage) {
    // Each case pairs a message with every line it must produce, in order. A message that matches
    // two checks, such as the foreign key followed by PK_X, yields both notices. Some checks keep
    // the message only up to and including the next quote, as after FK_LANC_CONTA or
    // valor_menor_anulado.
    const std::vector<Case> cases = {
        {"primary key of the repository (worked example)",
         kPrimaryKey,
         {primaryKeyLine(kPrimaryKey)}},
        {"a foreign and a primary key show two messages",
         kForeignKey + QStringLiteral(" PK_X"),
         {errorLine(
              QStringLiteral("Atenção!!! \r\rExistem Registros que dependem do Registro "
                             "que você está tentando alterar ou excluir...\rA Operação "
                             "será cancelada.\r\r Erro de chave estrangeira:\nFK_LANC_CONTA\"")),
          primaryKeyLine(kForeignKey + QStringLiteral(" PK_X"))}},
        {"cancelled amount up to the next quote",
         QStringLiteral("exception 7\nvalor_menor_anulado \"Saldo\" negativo"),
         {errorLine(QStringLiteral("Atenção!!! \r\rErro de checagem! Com essa alteração o valor "
                                   "poderá ficar negativo devido já existir uma anulação! \rA "
                                   "Operação será cancelada.\r\r Checagem:\nvalor_menor_anulado "
                                   "\""))}},
        {"required value",
         QStringLiteral("Field NOME must have a value"),
         {errorLine(QStringLiteral("Atenção!!! \r\rCampo de Preenchimento Obrigatório!!!\r\rFavor "
                                   "Informar um Valor"))}},
        {"missing column",
         QStringLiteral("Column unknown\nx"),
         {errorLine(QStringLiteral("Atenção!!! \r\rCampo não encontrado na Tabela do Banco de "
                                   "Dados...\rEfetuar Atualização do TABDEF...\r\rPode ser "
                                   "Necessário Atualizar o Banco do Exercicio Anterior\r\rErro "
                                   "Campo Não Encontrado:COLUMN UNKNOWN\nX"))}},
        {"string too long for its column",
         QStringLiteral("arithmetic exception, numeric overflow, or string truncation\nstring "
                        "right truncation"),
         {fallback(QStringLiteral("arithmetic exception, numeric overflow, or string "
                                  "truncation\nstring right truncation"))}},
    };
    FakeYearlyDatabase yearly;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto translation = core::translateRepositoryError(c.message, yearly);
        EXPECT_EQ(lines(translation.notices), c.expected);
        EXPECT_FALSE(translation.terminate);
    }
    // None of these messages consults the detail settings or the maintenance lock.
    EXPECT_EQ(yearly.reads, 0);
}

TEST(RepositoryErrors, ADeadlockInAnyLetterCaseEndsTheProgramAfterItsMessages) {
    FakeYearlyDatabase yearly;
    RecordingNotifier notifier;
    QStringList order;
    const QString message = QStringLiteral("deadlock\nupdate conflicts with concurrent update");
    // The callback copies what the notifier holds at the moment it runs, so the check below proves
    // the warning is shown before the program is ended.
    core::traduzErroBanco(message, yearly, notifier, [&] { order = notifier.lines; });
    // Unlike the other notices, this line begins with Atenção rather than Erro, and it carries the
    // original message after its text with line breaks escaped.
    const QString warning =
        QStringLiteral("Atenção\tOcorreram Problemas e o sistema será finalizado!\\r\\rTente "
                       "novamente! Se persistir o problema entre em contato com seu representante "
                       "ou suporte técnico, informando o problema abaixo.\\r\\rDescrição do "
                       "problema: \\rdeadlock\\nupdate conflicts with concurrent update");
    EXPECT_EQ(order, QStringList{warning});
    // The same message translated without a notifier reports the terminate flag and a Warning
    // notice.
    const auto translation = core::translateRepositoryError(message, yearly);
    EXPECT_TRUE(translation.terminate);
    EXPECT_TRUE(translation.notices[0].owned);
    EXPECT_EQ(translation.notices[0].icon, NoticeIcon::Warning);
}

TEST(RepositoryErrors, DetailKeyMessageDependsOnTheYearlySettings) {
    FakeYearlyDatabase yearly;
    const QString detail =
        QStringLiteral("Atenção\tViolação de Chave Única de Detalhamento ao inserir descontos de "
                       "pagamento!");
    // Only the first line; startsWith lets each check ignore whatever follows the detail warning.
    const auto first = [&] {
        return lines(core::translateRepositoryError(kDetailKey, yearly).notices).value(0);
    };

    // This pair and the next one, the first with blanks around its first field, both put the
    // detail warning first.
    yearly.settings = YearlyDatabase::DetailSettings{QStringLiteral(" ME "), QStringLiteral("S")};
    EXPECT_TRUE(first().startsWith(detail));
    yearly.settings = YearlyDatabase::DetailSettings{QStringLiteral("S"), QStringLiteral("N")};
    EXPECT_TRUE(first().startsWith(detail));
    // Not controlled by the receipt: only the unique-index message.
    yearly.settings = YearlyDatabase::DetailSettings{QStringLiteral("S"), QStringLiteral("S")};
    EXPECT_EQ(lines(core::translateRepositoryError(kDetailKey, yearly).notices),
              QStringList{primaryKeyLine(kDetailKey)});
    // An unreachable yearly database counts as no message.
    yearly.settings.reset();
    EXPECT_EQ(lines(core::translateRepositoryError(kDetailKey, yearly).notices),
              QStringList{primaryKeyLine(kDetailKey)});
}

// A lock flagged S names the user and the user's message in the notice, followed by the original
// text after "Erro:".
TEST(RepositoryErrors, MaintenanceLockNamesWhoLockedTheDatabase) {
    FakeYearlyDatabase yearly;
    yearly.lock = YearlyDatabase::MaintenanceLock{QStringLiteral("S"), QStringLiteral("ana"),
                                                  QStringLiteral("backup")};
    EXPECT_EQ(lines(core::translateRepositoryError(kLock, yearly).notices),
              QStringList{errorLine(
                  QStringLiteral("Atenção!!! \r\rOperação não permitida, banco de dados bloqueado "
                                 "para manutenção!\r\rA Operação será cancelada.\r\rUsuário "
                                 "responsável pelo bloqueio: ana\rMensagem do usuário: "
                                 "backup\r\rErro:") +
                  kLock)});

    // With the lock flagged N, a message that matches no check comes back as a single plain error
    // line, with no generic header.
    yearly.lock = YearlyDatabase::MaintenanceLock{QStringLiteral("N"), {}, {}};
    const QString catastrophic = QStringLiteral("Falha catastrófica no servidor");
    EXPECT_EQ(lines(core::translateRepositoryError(catastrophic, yearly).notices),
              QStringList{errorLine(catastrophic)});

    // A failed lock check brings the fallback even after another message.
    yearly.lock.reset();
    // Upper-casing leaves the accented letters as they are.
    const QString both = kLock + QStringLiteral(" PK_X");
    // Already in escaped form, so appending it to the escaped header of primaryKeyLine(QString())
    // gives the line for the whole upper-cased message.
    const QString upper =
        QStringLiteral("EXCEPTION 3\\nOPERAçãO NãO PERMITIDA, BANCO DE DADOS BLOQUEADO! PK_X");
    // The primary-key line comes first, and after it the fallback carrying the message as given.
    EXPECT_EQ(lines(core::translateRepositoryError(both, yearly).notices),
              (QStringList{primaryKeyLine(QString()) + upper, fallback(both)}));
}

} // namespace
