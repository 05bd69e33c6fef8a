// TXD files for tests that need one as input (import, info, preview, the
// texture view): written through the product's own TXD writer, which the
// writer tests check on their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/Files.h"

namespace korvel_test {

// One texture native: its levels as they are written, level 0 first.
struct TxdTexture {
    std::string name;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t dxtVersion = 0; // 0: 32-bit pixels, blue, green, red, alpha
    bool hasAlpha = false;
    std::vector<Bytes> levels;
};

// The bytes of a TXD file holding `textures` in order.
Bytes txdBytes(const std::vector<TxdTexture>& textures);

} // namespace korvel_test
