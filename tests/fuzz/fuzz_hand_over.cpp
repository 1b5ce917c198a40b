// The hand-over message a second player sends: any bytes are refused or
// taken without harm, and a command taken is one absolute path without
// control characters whose message the sender builds exactly so.
#include "fuzz_check.h"
#include "platform/ipc/dde_link.h"

using namespace tolvanix::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QByteArray service = DdeService(kDdeApplication, kDdeTopic);
    const QByteArray message = tolvanix::fuzz::Bytes(data, size);
    const std::optional<QString> command = ParseDdeExecuteMessage(message, service);
    if (!command) return 0;
    FUZZ_CHECK(command->startsWith(u'/'));
    FUZZ_CHECK(command->toUtf8().size() <= kMaxDdeCommandBytes);
    for (const QChar c : *command) {
        FUZZ_CHECK(c.category() != QChar::Other_Control && c.category() != QChar::Other_Format);
    }
    FUZZ_CHECK(BuildDdeExecuteMessage(service, *command) == message);
    return 0;
}
