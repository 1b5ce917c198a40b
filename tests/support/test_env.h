// Paths the tests share: the media made by tests/fixtures, the source tree
// and the player binary.
#pragma once

#include <QString>

namespace tolvanix::test {

// Folder that tests/fixtures/make_fixtures.sh fills at test time.
inline QString FixtureDir() {
    return QStringLiteral(TOLVANIX_FIXTURE_DIR);
}
inline QString FixturePath(const QString& name) {
    return FixtureDir() + "/" + name;
}
inline QString SourceDir() {
    return QStringLiteral(TOLVANIX_SOURCE_DIR);
}

}  // namespace tolvanix::test
