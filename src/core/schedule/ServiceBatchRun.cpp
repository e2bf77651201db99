#include "core/schedule/ServiceBatchRun.h"

#include "core/support/Notifier.h"

#include <QFile>
#include <QFileInfo>
#include <array>

namespace core {
namespace {

const QString kCaption = QStringLiteral("ATENÇÃO");

struct KnownFailure {
    const char* output;
    const char* message;
};

// The failure lines of the batch files, in the order they are looked for.
constexpr std::array<KnownFailure, 4> kKnownFailures = {{
    {"ERRO AO INSTALAR O SERVICO", "Serviço não pode ser instalado com êxito!"},
    {"ERRO AO INICIAR O SERVICO", "Serviço não pode ser iniciado com êxito!"},
    {"ERRO AO DESINSTALAR O SERVICO", "Serviço não pode ser desinstalado com êxito!"},
    {"ERRO AO FINALIZAR O SERVICO", "Serviço não pode ser finalizado com êxito!"},
}};

// Only a to z: the texts looked for are plain ASCII, and the rest of the
// output stays as it came.
QString upperAscii(QString text) {
    for (QChar& ch : text) {
        if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
            ch = QChar(ch.unicode() - 'a' + 'A');
    }
    return text;
}

} // namespace

// An interpreter that did not start, or that ended before either end block,
// ran nothing that can be trusted: that is a problem too.
ServiceBatchVerdict judgeServiceBatchOutput(const std::optional<QString>& output) {
    const QString text = upperAscii(output.value_or(QString()));
    if (output && !text.contains(QLatin1String("OCORRERAM PROBLEMAS")) &&
        text.contains(QLatin1String("OPERACAO CONCLUIDA COM EXITO")))
        return {true, {}};
    for (const KnownFailure& failure : kKnownFailures) {
        if (text.contains(QLatin1String(failure.output)))
            return {false, QString::fromUtf8(failure.message)};
    }
    return {false, QStringLiteral("Ocorreram problemas!")};
}

bool EXECUTA_BAT_SERVICO(const QString& path, BatchFileRunner& runner, Notifier& notifier) {
    if (!QFileInfo::exists(path)) {
        notifier.notify(
            {kCaption,
             QStringLiteral("O arquivo \"") + path + QStringLiteral("\" não foi encontrado!"),
             NoticeIcon::Information, false});
        return false;
    }
    const ServiceBatchVerdict verdict = judgeServiceBatchOutput(runner.run(path));
    if (!verdict.success)
        notifier.notify({kCaption, verdict.problem, NoticeIcon::Information, false});
    runner.finish();
    QFile::remove(path);
    return verdict.success;
}

} // namespace core
