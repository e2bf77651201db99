/*
 * Implements the catalogo subcommand. It loads a catalogue file and takes either its startup list
 * or its check list, both filtered by an optional state. Each chosen record is written as one
 * tab-separated line of eight fields on the output stream. main finds the subcommand only through
 * the static registration at the end of the file, which adds it to the shared command list when
 * the program starts.
 */
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "core/discovery/Catalogue.h"
#include "core/discovery/CatalogueTexts.h"
#include "core/support/TabSeparatedText.h"
#include "core/support/TextConversion.h"

namespace cli {
namespace {

// Prints the records the module list would show, one tab-separated line each.
int runCatalogo(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    // An absent --estado gives an empty state, which is passed unchanged to whichever list is
    // chosen.
    const QString uf = arguments.takeOption(QStringLiteral("--estado")).value_or(QString());
    const bool startup = arguments.takeFlag(QStringLiteral("--inicio"));
    // The option and the flag are taken first, so the one positional left is the catalogue's path.
    const QString path = arguments.positionals(1).at(0);

    const core::Catalogue catalogue = core::Catalogue::load(path);
    // --inicio selects startupList and its absence selects checkList; both receive the same state.
    const auto list = startup ? catalogue.startupList(uf) : catalogue.checkList(uf);
    for (const core::CatalogueRecord* record : list) {
        const QStringList fields = {record->arquivo,
                                    record->descricao,
                                    core::formatNumber(record->versao),
                                    record->versaoStr,
                                    core::webDateTimeText(*record),
                                    core::sizeText(*record),
                                    core::uploadDateText(*record),
                                    record->estado};
        invocation.out << core::tabSeparatedLine(fields) << '\n';
    }
    return 0;
}

const CommandRegistration registration{
    {QStringLiteral("catalogo"), QStringLiteral("ARQUIVO [--estado UF] [--inicio]"),
     QStringLiteral("Lista os registros do catálogo de versões como a lista de módulos os mostra; "
                    "--inicio aplica o filtro da abertura da janela."),
     QStringLiteral("atualizador catalogo /velt/TABDEF/VERSAO.XML --estado SP"), runCatalogo}};

} // namespace
} // namespace cli
