// The registry store's file reader: any bytes in a hive file read as a tree
// or are refused as damaged, without harm; a tree read is written back (as
// the store writes after any change) to bytes that read as the same tree,
// names, spellings, types and data, and writing that again gives the same
// bytes.
#include "fuzz_check.h"
#include "platform/registry/registry_file.h"

using namespace tolvanix::platform;
using registry_file::Node;

namespace {

bool Same(const Node& a, const Node& b) {
    if (a.name != b.name || a.values != b.values || a.keys.size() != b.keys.size()) return false;
    for (auto i = a.keys.begin(), j = b.keys.begin(); i != a.keys.end(); ++i, ++j) {
        if (i->first != j->first || !Same(*i->second, *j->second)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::unique_ptr<Node> root = registry_file::Parse(tolvanix::fuzz::Bytes(data, size));
    if (!root) return 0;
    const QByteArray written = registry_file::Serialize(*root);
    const std::unique_ptr<Node> back = registry_file::Parse(written);
    FUZZ_CHECK(back != nullptr);
    FUZZ_CHECK(Same(*root, *back));
    FUZZ_CHECK(registry_file::Serialize(*back) == written);
    return 0;
}
