// The registry store's file reader: any bytes in a hive file are read, or
// set aside as damaged, without harm; a file that is read keeps every key
// and value it holds through the next write, and a damaged one is never
// written over.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <tuple>
#include <utility>

#include "fuzz_check.h"
#include "platform/registry/registry_store.h"

using namespace tolvanix::platform;

namespace {

// Every key and value of the hive by case-folded key path and, for a
// value, case-folded name (key names hold no "\", so a path is one key),
// with the spelling of each and the value.
struct Entry {
    QString path, name;  // case-folded; name empty for a key itself
    bool value = false;
    bool operator<(const Entry& o) const { return std::tie(path, name, value) < std::tie(o.path, o.name, o.value); }
    bool operator==(const Entry&) const = default;
};
using Tree = std::map<Entry, std::pair<QString, RegValue>>;

void Collect(RegistryStore& store, const QString& path, int depth, Tree* tree) {
    FUZZ_CHECK(depth <= 300);
    for (const QString& name : store.ValueNames(RegHive::CurrentUser, path)) {
        const std::optional<RegValue> value = store.GetValue(RegHive::CurrentUser, path, name);
        FUZZ_CHECK(value.has_value());
        const Entry entry{path.toCaseFolded(), name.toCaseFolded(), true};
        FUZZ_CHECK(tree->emplace(entry, std::make_pair(path + u'|' + name, *value)).second);
    }
    for (const QString& key : store.SubKeyNames(RegHive::CurrentUser, path)) {
        FUZZ_CHECK(!key.isEmpty() && !key.contains(u'\\'));
        const QString full = path.isEmpty() ? key : path + u'\\' + key;
        FUZZ_CHECK(tree->emplace(Entry{full.toCaseFolded(), {}, false}, std::make_pair(full, RegValue{})).second);
        Collect(store, full, depth + 1, tree);
    }
}

Tree Read(const QString& folder) {
    RegistryStore store(folder);
    Tree tree;
    Collect(store, QString(), 0, &tree);
    return tree;
}

QString Folder() {
    // On a memory file system where there is one: the store syncs every write.
    static QTemporaryDir dir(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/tolvanix-fuzz-XXXXXX")
                                                        : QDir::tempPath() + "/tolvanix-fuzz-XXXXXX");
    FUZZ_CHECK(dir.isValid());
    return dir.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString folder = Folder();
    const QString file = RegistryStore(folder).HiveFile(RegHive::CurrentUser);
    const QString bad = file + ".bad";
    QFile::remove(bad);
    {
        QFile f(file);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
                   static_cast<qint64>(size));
    }

    const Tree before = Read(folder);
    if (QFile::exists(bad)) {
        // Set aside whole: the hive starts empty and the damaged bytes are kept.
        FUZZ_CHECK(before.empty() && !QFile::exists(file));
        QFile f(bad);
        FUZZ_CHECK(f.open(QIODevice::ReadOnly) && f.readAll() == tolvanix::fuzz::Bytes(data, size));
        return 0;
    }

    // One more value, written through a store that read the file: the rest
    // must come back exactly as it was.
    const QString probe = QStringLiteral("fuzz probe");
    const RegValue value = RegValue::FromString(QStringLiteral("值"));
    FUZZ_CHECK(RegistryStore(folder).SetValue(RegHive::CurrentUser, QString(), probe, value));
    Tree expected = before;
    const Entry entry{QString(), probe.toCaseFolded(), true};
    const QString spelling = expected.count(entry) ? expected[entry].first : QStringLiteral("|") + probe;
    expected[entry] = {spelling, value};
    FUZZ_CHECK(Read(folder) == expected);
    FUZZ_CHECK(!QFile::exists(bad));
    return 0;
}
