#include "core/support/ProgramLocale.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace core {

QLocale programLocale(const QLocale& system) {
    if (system.language() == QLocale::C)
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    return system;
}

void useProgramLocale() {
    QLocale::setDefault(programLocale());
}

bool loadToolkitTexts(QTranslator& translator) {
    return translator.load(QStringLiteral("qtbase_pt_BR"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

} // namespace core
