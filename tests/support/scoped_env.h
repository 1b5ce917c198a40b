// Environment variables set for one scope, and a private pair of XDG
// folders (settings and data) for tests that must start from nothing.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace tolvanix::test {

class ScopedEnv {
  public:
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), saved_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() { qputenv(name_, saved_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    QByteArray saved_;
};

// $XDG_CONFIG_HOME (and with it the registry store) and $XDG_DATA_HOME in a
// new temporary folder.
class ScopedXdgHome {
  public:
    ScopedXdgHome()
        : config_("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath("config"))),
          data_("XDG_DATA_HOME", QFile::encodeName(home_.filePath("data"))) {
        QDir().mkpath(ConfigFolder());
        QDir().mkpath(DataFolder());
    }
    QString Path() const { return home_.path(); }
    QString ConfigFolder() const { return home_.filePath("config"); }
    QString DataFolder() const { return home_.filePath("data"); }

  private:
    QTemporaryDir home_;
    ScopedEnv config_;
    ScopedEnv data_;
};

}  // namespace tolvanix::test
