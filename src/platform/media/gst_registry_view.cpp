/*
 * Builds a read-only, in-memory key tree from GStreamer's element factories and answers registry
 * queries against it. ReadFactories copies each factory's name, class, long name, rank and plugin
 * file. It drops factories that cannot form key names and sorts the rest by class, then name. The
 * GstRegistryView constructor lays those records out as keys and values under the classes root.
 * Lookups walk the tree by case-folded names, and any other hive reads as absent;
 * MakeFilterRegistryReader adds this view to a reader after the store-backed source.
 */
#include "platform/media/gst_registry_view.h"

#include <QtEndian>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/media/gst_ref.h"

namespace tolvanix::platform {

namespace {

// One element factory's fields as copied out of the registry; a string stays empty when GStreamer
// gave no metadata or no plugin file.
struct Factory {
    QString klass;
    QString name;
    QString longName;
    QString file;
    std::uint32_t rank = 0;
};

// A key of the view: names compare ignoring case and keep their case;
// subkeys keep the order they were added in.
struct Node {
    QString name;
    // Owns the subkeys; order points into these same nodes, so both stay valid only as long as
    // nothing is removed.
    std::map<QString, std::unique_ptr<Node>> keys;  // folded name -> key
    // Subkeys in the order added, for SubKeyNames; a name added twice with a different case is
    // listed once, under its first spelling.
    std::vector<Node*> order;
    std::map<QString, RegValue> values;  // folded name -> value

    // Returns the subkey matched case-insensitively, adding it if absent: Child("Sink") and then
    // Child("SINK") yield the same node, named "Sink".
    Node* Child(const QString& child) {
        auto& slot = keys[child.toCaseFolded()];
        if (!slot) {
            slot = std::make_unique<Node>();
            slot->name = child;
            order.push_back(slot.get());
        }
        return slot.get();
    }
    // Creates each missing key along a backslash path; empty parts are skipped, so "CLSID\X\" and
    // "CLSID\X" reach the same node and an empty path returns this node.
    Node* Make(const QString& path) {
        Node* node = this;
        for (const QString& part : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
            node = node->Child(part);
        return node;
    }
    // Like Make but creates nothing: nullptr as soon as one part is missing.
    Node* Find(const QString& path) {
        Node* node = this;
        for (const QString& part : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
            auto it = node->keys.find(part.toCaseFolded());
            if (it == node->keys.end()) return nullptr;
            node = it->second.get();
        }
        return node;
    }
    // Overwrites any value already stored under the same folded name.
    void Set(const QString& value, RegValue data) { values[value.toCaseFolded()] = std::move(data); }
};

QString Metadata(GstElementFactory* factory, const char* key) {
    const gchar* text = gst_element_factory_get_metadata(factory, key);
    return text ? QString::fromUtf8(text) : QString();
}

std::vector<Factory> ReadFactories(GstRegistry* registry) {
    std::vector<Factory> list;
    GList* features = gst_registry_get_feature_list(registry, GST_TYPE_ELEMENT_FACTORY);
    for (GList* l = features; l; l = l->next) {
        auto* feature = GST_PLUGIN_FEATURE(l->data);
        auto* factory = GST_ELEMENT_FACTORY(feature);
        Factory f;
        f.name = QString::fromUtf8(gst_plugin_feature_get_name(feature));
        f.klass = Metadata(factory, GST_ELEMENT_METADATA_KLASS).trimmed();
        f.longName = Metadata(factory, GST_ELEMENT_METADATA_LONGNAME);
        f.rank = gst_plugin_feature_get_rank(feature);
        // gst_plugin_feature_get_plugin hands back a reference, released once the filename is
        // copied; a factory with no plugin keeps an empty file.
        if (GstPlugin* plugin = gst_plugin_feature_get_plugin(feature)) {
            if (const gchar* file = gst_plugin_get_filename(plugin)) f.file = QString::fromUtf8(file);
            gst_object_unref(plugin);
        }
        // A "\" would split the key's name in two.
        if (f.name.isEmpty() || f.klass.isEmpty() || f.name.contains(QLatin1Char('\\')) ||
            f.klass.contains(QLatin1Char('\\')))
            continue;
        list.push_back(std::move(f));
    }
    gst_plugin_feature_list_free(features);
    // Nodes list children in the order added, so this sort is what orders the categories and
    // instances that SubKeyNames reports; QString comparison here is case-sensitive.
    std::sort(list.begin(), list.end(), [](const Factory& a, const Factory& b) {
        if (a.klass != b.klass) return a.klass < b.klass;
        return a.name < b.name;
    });
    return list;
}

class GstRegistryView final : public RegistrySource {
  public:
    // For each factory, adds or reuses its class key under the category key, adds its own key
    // under CLSID\<class>\Instance and, when it has a plugin file, adds
    // CLSID\<name>\InprocServer32.
    explicit GstRegistryView(const std::vector<Factory>& factories) {
        Node* categories = classesRoot_.Make(QString::fromLatin1(kFilterCategoriesKey));
        for (const Factory& f : factories) {
            Node* category = categories->Child(f.klass);
            // Only the first factory of a class sets the category's values; later factories of the
            // same class find them already present.
            if (category->values.empty()) {
                category->Set(QStringLiteral("CLSID"), RegValue::FromString(f.klass));
                category->Set(QStringLiteral("FriendlyName"), RegValue::FromString(f.klass));
            }
            Node* instance =
                classesRoot_.Make(QStringLiteral("CLSID\\") + f.klass + QStringLiteral("\\Instance"));
            Node* filter = instance->Child(f.name);
            filter->Set(QStringLiteral("CLSID"), RegValue::FromString(f.name));
            filter->Set(QStringLiteral("FriendlyName"), RegValue::FromString(f.longName));
            // Rank as four little-endian bytes: a rank of 256 becomes 00 01 00 00.
            QByteArray rank(4, '\0');
            qToLittleEndian<std::uint32_t>(f.rank, rank.data());
            filter->Set(QStringLiteral("FilterData"), RegValue::FromBinary(rank));
            if (!f.file.isEmpty()) {
                Node* server = classesRoot_.Make(QStringLiteral("CLSID\\") + f.name +
                                                 QStringLiteral("\\InprocServer32"));
                // An empty value name stores the key's default value.
                server->Set(QString(), RegValue::FromString(f.file));
            }
        }
    }

    bool KeyExists(RegHive hive, const QString& path) override { return Find(hive, path) != nullptr; }
    QStringList SubKeyNames(RegHive hive, const QString& path) override {
        QStringList names;
        if (Node* node = Find(hive, path))
            for (const Node* child : node->order) names << child->name;
        return names;
    }
    std::optional<RegValue> GetValue(RegHive hive, const QString& path, const QString& name) override {
        Node* node = Find(hive, path);
        if (!node) return std::nullopt;
        auto it = node->values.find(name.toCaseFolded());
        if (it == node->values.end()) return std::nullopt;
        return it->second;
    }

  private:
    // Only the classes root has content; every other hive reads as absent.
    Node* Find(RegHive hive, const QString& path) {
        return hive == RegHive::ClassesRoot ? classesRoot_.Find(path) : nullptr;
    }

    Node classesRoot_;
};

}  // namespace

std::shared_ptr<RegistrySource> MakeGstRegistryView(GstRegistry* registry) {
    if (!registry) {
        // A failed engine start gives an empty view rather than null, so the reader still has a
        // source to ask.
        if (!gst::InitializeEngine()) return std::make_shared<GstRegistryView>(std::vector<Factory>());
        registry = gst_registry_get();
    }
    return std::make_shared<GstRegistryView>(ReadFactories(registry));
}

std::unique_ptr<RegistryReader> MakeFilterRegistryReader() {
    std::vector<std::shared_ptr<RegistrySource>> sources;
    sources.push_back(std::make_shared<StoreRegistrySource>(RegistryStore::Default()));
    sources.push_back(MakeGstRegistryView());
    return std::make_unique<RegistryReader>(std::move(sources));
}

}  // namespace tolvanix::platform
