/*
 * Checks how the output of a service batch file is judged and how core::EXECUTA_BAT_SERVICO runs
 * one. judgeServiceBatchOutput takes the optional output and gives a success flag plus a problem
 * text. EXECUTA_BAT_SERVICO hands the file to a BatchFileRunner, calls its finish, deletes the
 * file and tells a failure through the notifier. A canned runner stands in for the interpreter, so
 * each verdict depends only on the given output.
 */
#include "core/schedule/ServiceBatchRun.h"

#include "ScheduleTesting.h"
#include "support/FileContents.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using schedule_testing::RecordingNotifier;

// The two closing blocks as they appear in the output, without the trailing blanks their echo
// lines carry in the batch file.
const QString kOk = QStringLiteral("\r\n          !!!  Operacao concluida com exito  !!!\r\n");
const QString kProblems = QStringLiteral("\r\n               !!!  Ocorreram problemas  !!!\r\n");

struct JudgedOutput {
    const char* name;
    std::optional<QString> output;
    bool success;
    const char* problem;
};

TEST(ServiceBatchRun, TheOutputTellsHowTheBatchWent) {
    // Success needs the success phrase, in any letter case, and no problems block. When an
    // instalar line and a finalizar line both appear, instalar names the problem even though it
    // comes second in the output. A missing output, an empty one, or one with no known error line
    // gives the generic "Ocorreram problemas!".
    const JudgedOutput cases[] = {
        {"sucesso", QStringLiteral("Aguarde... Instalando Servico !\r\n") + kOk, true, ""},
        {"letras de qualquer caixa", QStringLiteral("OPERACAO Concluida COM exito"), true, ""},
        {"instalar", QStringLiteral("Erro ao instalar o servico...") + kProblems, false,
         "Serviço não pode ser instalado com êxito!"},
        {"iniciar", QStringLiteral("Erro ao iniciar o servico...") + kProblems, false,
         "Serviço não pode ser iniciado com êxito!"},
        {"desinstalar", QStringLiteral("erro ao desinstalar o servico...") + kProblems, false,
         "Serviço não pode ser desinstalado com êxito!"},
        {"finalizar", QStringLiteral("Erro ao finalizar o servico...") + kProblems, false,
         "Serviço não pode ser finalizado com êxito!"},
        {"a primeira da lista vale",
         QStringLiteral("Erro ao finalizar o servico...\r\nErro ao instalar o servico...") +
             kProblems,
         false, "Serviço não pode ser instalado com êxito!"},
        {"sem causa conhecida", kProblems, false, "Ocorreram problemas!"},
        {"os dois blocos", kOk + kProblems, false, "Ocorreram problemas!"},
        // Nothing ran that can be trusted.
        {"interpretador não iniciou", std::nullopt, false, "Ocorreram problemas!"},
        {"sem bloco final", QStringLiteral("Aguarde... Instalando Servico !\r\n"), false,
         "Ocorreram problemas!"},
        {"sem bloco final, com erro", QStringLiteral("Erro ao iniciar o servico..."), false,
         "Serviço não pode ser iniciado com êxito!"},
        {"sem saída", QString(), false, "Ocorreram problemas!"},
    };
    for (const JudgedOutput& judged : cases) {
        SCOPED_TRACE(judged.name);
        const core::ServiceBatchVerdict verdict = core::judgeServiceBatchOutput(judged.output);
        EXPECT_EQ(verdict.success, judged.success);
        EXPECT_EQ(verdict.problem, QString::fromUtf8(judged.problem));
    }
}

struct CannedRunner : core::BatchFileRunner {
    std::optional<QString> run(const QString& batchFile) override {
        // Records each path it is given, so the test can check that the file ran once and by its
        // full path.
        ran.append(batchFile);
        return output;
    }
    void finish() override { ++finished; }
    std::optional<QString> output;
    QStringList ran;
    int finished = 0;
};

TEST(ServiceBatchRun, AFailureIsToldWithoutOwnerAndTheBatchFileGoes) {
    QTemporaryDir folder;
    const QString batch = folder.filePath(QStringLiteral("DOW_SERV_START.bat"));
    // The batch file is written again each round because a run deletes it, whether it succeeds or
    // fails.
    for (const bool success : {true, false}) {
        testing_support::writeFileBytes(batch, "@echo off\r\n");
        CannedRunner runner;
        runner.output = success ? kOk : QStringLiteral("Erro ao iniciar o servico...") + kProblems;
        RecordingNotifier notifier;
        EXPECT_EQ(core::EXECUTA_BAT_SERVICO(batch, runner, notifier), success);
        EXPECT_EQ(runner.ran, QStringList{batch});
        // finish is called once after the run, on success and on failure alike.
        EXPECT_EQ(runner.finished, 1);
        EXPECT_FALSE(QFile::exists(batch));
        if (success) {
            EXPECT_TRUE(notifier.notices.isEmpty());
            continue;
        }
        ASSERT_EQ(notifier.notices.size(), 1);
        EXPECT_EQ(notifier.notices[0].caption, QStringLiteral("ATENÇÃO"));
        EXPECT_EQ(notifier.notices[0].text,
                  QStringLiteral("Serviço não pode ser iniciado com êxito!"));
        EXPECT_EQ(notifier.notices[0].icon, core::NoticeIcon::Information);
        // A run failure is told without owner, unlike the missing-program notice in the batch file
        // test.
        EXPECT_FALSE(notifier.notices[0].owned);
    }
}

TEST(ServiceBatchRun, AMissingBatchFileIsToldAndNotRun) {
    QTemporaryDir folder;
    const QString batch = folder.filePath(QStringLiteral("DOW_SERV_STOP.bat"));
    CannedRunner runner;
    RecordingNotifier notifier;
    EXPECT_FALSE(core::EXECUTA_BAT_SERVICO(batch, runner, notifier));
    // With no batch file the runner is never called and the result is false.
    EXPECT_TRUE(runner.ran.isEmpty());
    ASSERT_EQ(notifier.notices.size(), 1);
    EXPECT_EQ(notifier.notices[0].caption, QStringLiteral("ATENÇÃO"));
    EXPECT_EQ(notifier.notices[0].text,
              QStringLiteral("O arquivo \"") + batch + QStringLiteral("\" não foi encontrado!"));
    EXPECT_FALSE(notifier.notices[0].owned);
}

} // namespace
