// A large settings file: a hive of about 100 MB (--mb says otherwise) of
// text values under one key, as a store that has kept years of values might
// hold. It prints
//   first_read_ms=N   the first read of a value (the file read and parsed)
//   reads_ms=N        1,000 more reads of values (--reads says otherwise),
//                     as the player's start and each open make them
//   per_read_us=N     one of them
//   write_ms=N        one value written
//   reread_ms=N       the first read after another store wrote the file
// and ends 0 when every read gave the value written.
//
// Usage: tolvanix_bench_settings [--mb N] [--reads N]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/registry/registry_store.h"

using namespace tolvanix::platform;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int mb = 100;
    int reads = 1000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--mb") == 0) mb = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--reads") == 0) reads = std::max(1, std::atoi(argv[i + 1]));
    }
    QTemporaryDir dir;
    const QString folder = dir.filePath("tolvanix");
    const QString key = "Software\\Tolvanix\\MyFile";
    {
        RegistryStore seed(folder);
        QList<std::pair<QString, RegValue>> values;
        const QString text(1000, u'x');
        for (int i = 0; i < mb * 1000; ++i) values.append({QString::number(i), RegValue::FromString(text)});
        if (!seed.ReplaceKey(RegHive::CurrentUser, key, values)) return 1;
    }
    RegistryStore store(folder);
    QElapsedTimer clock;
    clock.start();
    bool ok = store.GetValue(RegHive::CurrentUser, key, "0").has_value();
    std::printf("first_read_ms=%lld\n", clock.restart());
    QElapsedTimer each;
    each.start();
    for (int i = 0; i < reads; ++i)
        ok &= store.GetValue(RegHive::CurrentUser, key, QString::number(i)).has_value();
    std::printf("reads_ms=%lld\n", clock.restart());
    std::printf("per_read_us=%lld\n", each.nsecsElapsed() / 1000 / reads);
    ok &= store.SetValue(RegHive::CurrentUser, "Software\\Tolvanix", "zqLeft", RegValue::FromString("150"));
    std::printf("write_ms=%lld\n", clock.restart());
    RegistryStore other(folder);
    ok &= other.SetValue(RegHive::CurrentUser, "Software\\Tolvanix", "zqTop", RegValue::FromString("300"));
    clock.restart();
    ok &= store.GetValue(RegHive::CurrentUser, "Software\\Tolvanix", "zqTop") == RegValue::FromString("300");
    std::printf("reread_ms=%lld\n", clock.restart());
    return ok ? 0 : 1;
}
