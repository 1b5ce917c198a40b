// The list file reader: any bytes read without harm, every LF (after a CR
// or alone) ends one line, and every absolute path read (a list keeps only those), written
// back as the player writes lists, reads again as the same path. (Another
// line could start the file with a byte-order mark when written back.)
#include "fuzz_check.h"
#include "mainwindow/play_list.h"
#include "platform/text/ansi.h"

using namespace tolvanix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QList<QStringList> lines = PlayListFileLines(bytes);
    FUZZ_CHECK(lines.size() == bytes.count('\n'));

    QStringList paths;
    for (const QStringList& readings : lines) {
        FUZZ_CHECK(!readings.isEmpty() && readings.size() <= 2);
        FUZZ_CHECK(!readings.first().contains(u'\n'));
        for (const QString& reading : readings)
            if (reading.startsWith(u'/')) paths << reading;
    }
    const QList<QStringList> back = PlayListFileLines(platform::ToAnsi(PlayListFileText(paths)));
    FUZZ_CHECK(back.size() == paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i) FUZZ_CHECK(back[i].contains(paths[i]));
    return 0;
}
