#include "app/SingleInstance.h"

#include "app/MessageBoxes.h"
#include "platform/WindowClassChannel.h"

namespace app {
namespace {

const QByteArray kActivate = QByteArrayLiteral("ATIVAR");

} // namespace

void SingleInstance::activateRunningCopy() {
    try {
        platform::sendToWindowClass(QLatin1String(kMainWindowClass), platform::ChannelScope::User,
                                    kActivate, 2000);
    } catch (const platform::WindowClassTimeout&) {
        // The running copy is busy; it stays where it is.
    } catch (const platform::WindowClassUnreachable&) {
        // It ended meanwhile; this copy ends all the same.
    } catch (const platform::UnsafeChannel&) {
        // The folder changed since the claim; this copy ends all the same.
    }
}

SingleInstance::SingleInstance()
    : m_server(std::make_unique<platform::WindowClassServer>(
          QLatin1String(kMainWindowClass), platform::ChannelScope::User,
          [this](const QByteArray& request) { return answer(request); })) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::start(bool ruleSkipped) {
    try {
        m_claimed = m_server->claim();
    } catch (const platform::UnsafeChannel& unsafe) {
        if (ruleSkipped)
            return true;
        MessageBoxes::attention(
            nullptr,
            QStringLiteral("Não é possível verificar se o Atualizador já está aberto: %1 pertence "
                           "a outro usuário ou pode ser alterado por outros usuários.")
                .arg(unsafe.path),
            BoxIcon::Error);
        return false;
    }
    if (m_claimed || ruleSkipped)
        return true;
    MessageBoxes::attention(
        nullptr,
        QStringLiteral("O aplicativo já se encontra aberto ou minimizado na bandeja do sistema!"));
    activateRunningCopy();
    return false;
}

void SingleInstance::serve(std::function<void()> comeForward) {
    m_comeForward = std::move(comeForward);
    // Without the socket later copies still yield; they only cannot bring
    // this one to the front.
    if (m_claimed)
        m_server->listen();
}

QByteArray SingleInstance::answer(const QByteArray& request) {
    if (request == kActivate && m_comeForward)
        m_comeForward();
    return QByteArray();
}

} // namespace app
