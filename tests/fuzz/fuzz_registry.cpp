// The registry store's file reader: any bytes in a hive file read as a tree
// (what reads well of them) or are refused as damaged, without harm; a tree
// read is written back (as the store writes after any change) to bytes that
// read as the same tree, names, spellings, types and data, with nothing left
// out, and writing that again gives the same bytes.
#include "fuzz_check.h"
#include "platform/registry/registry_file.h"

using namespace tolvanix::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const registry_file::Reading read = registry_file::Parse(tolvanix::fuzz::Bytes(data, size));
    if (!read.root) return 0;
    const QByteArray written = registry_file::Serialize(*read.root);
    const registry_file::Reading back = registry_file::Parse(written);
    FUZZ_CHECK(back.root != nullptr);
    FUZZ_CHECK(back.dropped.isEmpty() && !back.newer);
    FUZZ_CHECK(registry_file::SameTree(*read.root, *back.root));
    FUZZ_CHECK(registry_file::Serialize(*back.root) == written);
    return 0;
}
