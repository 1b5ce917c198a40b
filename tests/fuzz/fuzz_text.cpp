// The whole-file text decoder (UTF-8, else GB18030) and the GB18030 side of
// the text layer: any bytes decode without harm, valid UTF-8 decodes to
// exactly itself, every decoded text goes through GB18030 and back
// unchanged, and a cut to a byte budget keeps within it.
#include "fuzz_check.h"
#include "platform/text/ansi.h"

using namespace tolvanix::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = tolvanix::fuzz::Bytes(data, size);
    const QString text = DecodeTextFile(bytes);
    if (IsValidUtf8(bytes)) {
        const bool bom = bytes.startsWith("\xEF\xBB\xBF");
        FUZZ_CHECK(text.toUtf8() == bytes.sliced(bom ? 3 : 0));
    }
    const QByteArray ansi = ToAnsi(text);
    FUZZ_CHECK(FromAnsi(ansi) == text);
    FUZZ_CHECK(AnsiByteCount(text) == ansi.size());

    const int budget = size == 0 ? 0 : data[0] % 64;
    const QString cut = CutToAnsiBytes(text, budget);
    FUZZ_CHECK(text.startsWith(cut));
    FUZZ_CHECK(AnsiByteCount(cut) <= budget);
    // Never a shorter cut than needed: the next character would not fit.
    if (cut.size() < text.size()) {
        const qsizetype next = text.at(cut.size()).isHighSurrogate() && cut.size() + 1 < text.size() ? 2 : 1;
        FUZZ_CHECK(AnsiByteCount(text.left(cut.size() + next)) > budget);
    }
    return 0;
}
