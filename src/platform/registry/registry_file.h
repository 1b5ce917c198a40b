// The file of one hive of the registry store: JSON of the key tree, names
// as they were first spelt, text values as text, DWORDs as numbers, binary
// values in base 64, under a format name and version. Pure; any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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

// Whether two trees hold the same keys and values under the same spellings.
bool SameTree(const Node& a, const Node& b);

// The file's bytes for the tree.
QByteArray Serialize(const Node& root);

// What a file gave. A file that is not one of ours as a whole (not JSON, not
// the format, no version from 1 on, no root key) gives no tree. Otherwise
// every key and value that reads well is in the tree, and each one left out
// is named in `dropped` with its key and why: a key without a name or with
// "\" in it, or deeper than 256 keys; a value without a name, of a type
// not known or with data that does not fit its type; a key or value whose
// name compares equal to one before it in the same key (the first stays).
// A file of a later version is read the same way for what this version
// knows.
struct Reading {
    std::unique_ptr<Node> root;
    QStringList dropped;
    bool newer = false;
};
Reading Parse(const QByteArray& bytes);

}  // namespace tolvanix::platform::registry_file
