#include "platform/OemCodePage.h"

#include <gtest/gtest.h>

namespace {

// The interpreter's own lines come in code page 850, as cmd writes them;
// the lines of the programs a batch runs here come in UTF-8.
TEST(CommandOutput, EachLineIsReadInTheCodePageItWasWrittenIn) {
    const struct {
        QByteArray bytes;
        const char* text; // UTF-8
    } cases[] = {
        {"Aguarde...\r\n", "Aguarde...\r\n"},
        {"\x87\xC6o\r\n", "ção\r\n"},
        {"echo \xDB\xDC\xDF\r\n", "echo █▄▀\r\n"},
        {"\xDC\xDC\xDC\xDC", "▄▄▄▄"},
        {"O servi\xC3\xA7o n\xC3\xA3o p\xC3\xB4\x64\x65\n", "O serviço não pôde\n"},
        {"O servi\x87o n\xC6o\r\nNenhum gerenciador de servi\xC3\xA7os\n\xDF\xDF\r\n",
         "O serviço não\r\nNenhum gerenciador de serviços\n▀▀\r\n"},
        {"", ""},
    };
    for (const auto& output : cases) {
        SCOPED_TRACE(output.text);
        EXPECT_EQ(platform::fromCommandOutput(output.bytes).toStdString(), output.text);
    }
}

} // namespace
