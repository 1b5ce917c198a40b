// The main of a fuzz target in the test build: runs the target once on every
// file named on the command line and on every file inside the folders named
// there (sorted by name), as libFuzzer does with a corpus and -runs=0. A
// failed property or a sanitizer report ends the run with an error; a run
// that found no input at all fails too, since it would prove nothing.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    QStringList inputs;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QFile::decodeName(argv[i]);
        if (arg.startsWith('-')) continue;  // libFuzzer options are not ours
        if (QFileInfo(arg).isDir()) {
            QStringList found;
            QDirIterator it(arg, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) found << it.next();
            std::sort(found.begin(), found.end());
            inputs += found;
        } else if (QFileInfo(arg).isFile()) {
            inputs << arg;
        } else {
            std::fprintf(stderr, "no such input: %s\n", argv[i]);
            return 2;
        }
    }
    if (inputs.isEmpty()) {
        std::fprintf(stderr, "no inputs to run\n");
        return 2;
    }
    for (const QString& path : inputs) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 2;
        }
        const QByteArray bytes = f.readAll();
        // A copy of exactly the input's size, so that a read past its end
        // is seen by AddressSanitizer.
        auto* copy = new std::uint8_t[static_cast<std::size_t>(bytes.size())];
        std::copy(bytes.begin(), bytes.end(), copy);
        LLVMFuzzerTestOneInput(copy, static_cast<std::size_t>(bytes.size()));
        delete[] copy;
    }
    std::printf("ran %lld inputs\n", static_cast<long long>(inputs.size()));
    return 0;
}
