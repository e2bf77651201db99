#pragma once

#include "core/repository/firebird/FirebirdClient.h"

#include <utility>

namespace core {

// One reference to an interface of the Firebird client, released when the
// holder is reset or goes out of scope. The calls that end an object
// (detach, commit, rollback, close, free, cancel) release it themselves when
// they succeed and leave the reference behind when they fail: ended() lets
// go of it either way.
template <typename Interface>
class FirebirdReference {
public:
    FirebirdReference() = default;
    explicit FirebirdReference(Interface* interface) noexcept
        : m_interface(interface) {}
    FirebirdReference(FirebirdReference&& other) noexcept
        : m_interface(std::exchange(other.m_interface, nullptr)) {}
    FirebirdReference& operator=(FirebirdReference&& other) noexcept {
        reset(std::exchange(other.m_interface, nullptr));
        return *this;
    }
    ~FirebirdReference() { reset(); }
    FirebirdReference(const FirebirdReference&) = delete;
    FirebirdReference& operator=(const FirebirdReference&) = delete;

    Interface* get() const noexcept { return m_interface; }
    Interface* operator->() const noexcept { return m_interface; }
    explicit operator bool() const noexcept { return m_interface != nullptr; }

    // Releases the reference held, and holds interface in its place.
    void reset(Interface* interface = nullptr) noexcept {
        if (Interface* held = std::exchange(m_interface, interface))
            held->release();
    }
    // Lets go of an object that a successful call has released already.
    void forget() noexcept { m_interface = nullptr; }
    // Lets go of the object after a call that ends it, made with status.
    void ended(const FirebirdStatus& status) noexcept {
        if (status.failed())
            reset();
        else
            forget();
    }

private:
    Interface* m_interface = nullptr;
};

} // namespace core
