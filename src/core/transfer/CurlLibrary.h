#pragma once

#include <thread>

namespace core {

// Loads libcurl on a thread of its own while the caller goes on with other
// work, so that the first transfer finds it loaded. The thread is joined when
// the object goes. A library that cannot be loaded is reported by the first
// transfer, as it is without this.
class TransferLibraryPreload {
public:
    TransferLibraryPreload();
    ~TransferLibraryPreload();
    TransferLibraryPreload(const TransferLibraryPreload&) = delete;
    TransferLibraryPreload& operator=(const TransferLibraryPreload&) = delete;

private:
    std::thread m_thread;
};

} // namespace core
