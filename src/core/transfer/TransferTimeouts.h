#pragma once

#include <chrono>

namespace core {

// Bounds on a transfer: how long connecting may take, and how long the server
// may send nothing before the transfer is given up.
struct TransferTimeouts {
    std::chrono::seconds connect{30};
    std::chrono::seconds stall{60};
};

} // namespace core
