// The file of one hive of the registry store: JSON of the key tree, names
// as they were first spelt, text values as text, DWORDs as numbers, binary
// values in base 64, under a format name and version. Pure; any thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <utility>

#include "platform/registry/registry_store.h"

namespace tolvanix::platform::registry_file {

// Names compare in this form.
QString Fold(const QString& name);

struct Node {
    QString name;
    std::map<QString, std::pair<QString, RegValue>> values;  // folded name -> (name, value)
    std::map<QString, std::unique_ptr<Node>> keys;           // folded name -> key
};

// The file's bytes for the tree.
QByteArray Serialize(const Node& root);
// The tree of a file; nothing when the file is damaged: not the format or
// its version, a key without a name or with "\" in it, two keys or two
// values of one key whose names compare equal, a value of an unknown type
// or with data that does not fit it, nesting deeper than 256 keys.
std::unique_ptr<Node> Parse(const QByteArray& bytes);

}  // namespace tolvanix::platform::registry_file
