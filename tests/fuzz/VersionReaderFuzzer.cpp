#include "core/discovery/VersionReader.h"

#include <cstddef>
#include <cstdint>

// libFuzzer's entry point: any bytes read as a version or as none, without a
// read outside them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView image(data, static_cast<qsizetype>(size));
    if (const auto version = core::readImageVersion(image))
        version->text();
    return 0;
}
