#include "cli/Arguments.h"

namespace cli {

std::optional<QString> Arguments::takeOption(const QString& name) {
    const qsizetype at = m_arguments.indexOf(name);
    if (at < 0)
        return std::nullopt;
    if (at + 1 >= m_arguments.size())
        throw UsageError{QStringLiteral("a opção %1 precisa de um valor").arg(name)};
    const QString value = m_arguments.at(at + 1);
    m_arguments.remove(at, 2);
    return value;
}

bool Arguments::takeFlag(const QString& name) {
    return m_arguments.removeAll(name) > 0;
}

QStringList Arguments::positionals(qsizetype count) const {
    for (const QString& argument : m_arguments) {
        if (argument.startsWith(QLatin1String("--")))
            throw UsageError{QStringLiteral("opção desconhecida: %1").arg(argument)};
    }
    if (m_arguments.size() != count)
        throw UsageError{QStringLiteral("número de argumentos incorreto")};
    return m_arguments;
}

ProgramEnvironment::ProgramEnvironment(Arguments& arguments)
    : m_system(platform::createSystemEnvironment())
    , m_overridden(*m_system) {
    if (const auto folder = arguments.takeOption(QStringLiteral("--pasta-programa")))
        m_overridden.setProgramFolder(*folder);
}

} // namespace cli
